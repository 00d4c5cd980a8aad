#pragma once

#include <QDialog>
#include <QMessageBox>

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;

// A message box for messages that come with details or offer an action: the details open
// below the text in a box the user can make as large as needed, and the action has its own
// button beside OK.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(QWidget* owner, const QString& title, const QString& text, QMessageBox::Icon icon,
                  const QString& details, const QString& actionText);

    // Whether the dialog was closed with the action's button.
    bool actionChosen() const { return m_actionChosen; }

private:
    QDialogButtonBox* addButtons(const QString& actionText, bool withDetails);
    void toggleDetails();
    QSize detailsSize() const;

    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_detailsButton = nullptr;
    bool m_actionChosen = false;
};
