/*
 * Declares the Qt implementation of Desktop, which holds only the owner widget and uses it as the
 * parent of every dialog it opens.
 */
#pragma once

#include "ground/desktop.h"

class QWidget;

// The real dialogs, modal to the owner window.
class QtDesktop : public Desktop {
public:
    // A null owner leaves the dialogs without a parent window.
    explicit QtDesktop(QWidget* owner = nullptr) : m_owner(owner) {}
    // Lets the owner be given after construction; later dialogs use the new owner.
    void setOwner(QWidget* owner) { m_owner = owner; }

    void showMessage(const QString& title, const QString& text, Icon icon,
                     const QString& details) override;
    bool showMessageWithAction(const QString& title, const QString& text, Icon icon,
                               const QString& details, const QString& actionText) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString askText(const QString& title, const QString& prompt, const QString& preset) override;
    QStringList pickOpenFiles(const QString& title, const QString& filter) override;
    QString pickFolder(const QString& title, const QString& initialFolder) override;
    bool openUrl(const QUrl& url) override;
    int drawPercent() override;
    void endProgram() override;
    void markWindowUrgent() override;

private:
    // Not owned: the class never deletes this widget.
    QWidget* m_owner;
};
