#pragma once

#include <QObject>
#include <QString>

class Desktop;
class QLineEdit;
class QRadioButton;
class QWidget;

// The "Save Option" choice: next to each source file (Option2) or into the folder in Text1
// (Option1). Every change is stored at once; the conversion run reads the controls.
class OutputLocation : public QObject {
    Q_OBJECT
public:
    OutputLocation(QRadioButton* option1, QRadioButton* option2, QWidget* frame2, QLineEdit* text1,
                   Desktop& desktop, QObject* parent = nullptr);

    bool option1Selected() const;
    bool option2Selected() const;
    QString folderText() const;

    // Either option button becoming selected.
    void Option_Click();
    void Text1_Change();
    // The "..." browse button.
    void PushButton7_Click();

    // Frame2 takes input exactly when Option1 is selected.
    void updateFrame2();

    // The user has been told that the store cannot be written (at start-up); no handler tells
    // it again.
    void storeProblemTold() { m_toldStoreUnwritable = true; }

private:
    // These handlers have no error report; a store that cannot be written is told once a run.
    void writeSettingOrTellOnce(const QString& key, const QString& value);

    QRadioButton* m_option1;
    QRadioButton* m_option2;
    QWidget* m_frame2;
    QLineEdit* m_text1;
    Desktop& m_desktop;
    QString m_lastBrowseFolder;
    bool m_toldStoreUnwritable = false;
};
