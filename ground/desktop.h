#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "ground/guard.h"

// Everything the program asks of the user or of the desktop goes through here: message boxes,
// prompts, file and folder dialogs, opening a web page or folder, the start-up random draw and
// ending the program. Tests answer these with a scripted implementation.
class Desktop : public ErrorReporter {
public:
    enum class Icon { None, Information, Warning };

    virtual void showMessage(const QString& title, const QString& text, Icon icon = Icon::None,
                             const QString& details = {}) = 0;
    // A message with one more button beside OK, named actionText; true when the user chose it.
    // (Without a way to offer the button the message is shown plainly and nothing is chosen.)
    virtual bool showMessageWithAction(const QString& title, const QString& text, Icon icon,
                                       const QString& details, const QString& actionText) {
        Q_UNUSED(actionText);
        showMessage(title, text, icon, details);
        return false;
    }
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    // Empty text when the user cancels or confirms an empty box.
    virtual QString askText(const QString& title, const QString& prompt, const QString& preset) = 0;
    // Full paths of the picked files; empty when cancelled.
    virtual QStringList pickOpenFiles(const QString& title, const QString& filter) = 0;
    // The chosen folder as the dialog gives it; empty when cancelled.
    virtual QString pickFolder(const QString& title, const QString& initialFolder) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
    // The user's desktop folder as the XDG user dirs name it, or the home folder when that
    // folder does not exist; empty when neither exists.
    virtual QString desktopFolder();
    // A whole number from 1 to 100, drawn afresh.
    virtual int drawPercent() = 0;
    // Ends the program at once: nothing else runs, children are left to finish on their own.
    // (A test double records the request instead.)
    virtual void endProgram() = 0;
    // Asks the window manager to draw the user's attention to the window (an urgent task bar
    // entry) until the user turns to it.
    virtual void markWindowUrgent() {}

    void showErrorReport(const QString& text) override {
        showMessage(QStringLiteral("Application Error"), text, Icon::Warning);
    }
};

// Opens the folder in the user's file manager. When no program to show folders is found,
// says so in a message that names the folder; folderDescription begins its first sentence
// ("The sample folder").
void OpenFolderOrExplain(Desktop& desktop, const QString& folder, const QString& folderDescription);

// Message texts use carriage returns as line breaks; Qt's labels break only on line feeds.
QString TextForDisplay(const QString& text);
