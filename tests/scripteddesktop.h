#pragma once

#include <QList>
#include <QQueue>
#include <QStandardPaths>
#include <QStringList>
#include <functional>

#include "ground/desktop.h"

// Answers the program's dialogs from a script and records what was shown.
class ScriptedDesktop : public Desktop {
public:
    // One shown message. The action is empty for a plain message and holds the extra button's
    // caption otherwise.
    struct Message {
        QString title;
        QString text;
        Icon icon;
        QString details;
        // The button offered beside OK, if any.
        QString action;
    };

    void showMessage(const QString& title, const QString& text, Icon icon,
                     const QString& details) override {
        // A plain message offers no button beside OK, so its action stays empty.
        messages.append({title, text, icon, details, QString()});
        // The hook runs after the message is stored, so it already finds the message in the list.
        if (onMessage) {
            onMessage();
        }
    }
    bool showMessageWithAction(const QString& title, const QString& text, Icon icon,
                               const QString& details, const QString& actionText) override {
        messages.append({title, text, icon, details, actionText});
        if (onMessage) {
            onMessage();
        }
        // Every such message gets the same answer, because chooseAction is a single flag and not a
        // queue.
        return chooseAction;
    }
    bool askYesNo(const QString& title, const QString& text) override {
        questions << title + u'|' + text;
        // An empty queue answers No, as a user who declines would.
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
    }
    QString askText(const QString& title, const QString& prompt, const QString& preset) override {
        prompts << title + u'|' + prompt + u'|' + preset;
        // An empty queue gives a null string, which the program sees as a cancelled prompt.
        return textAnswers.isEmpty() ? QString() : textAnswers.dequeue();
    }
    QStringList pickOpenFiles(const QString& title, const QString& filter) override {
        fileDialogs << title + u'|' + filter;
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
    }
    QString pickFolder(const QString& title, const QString& initialFolder) override {
        folderDialogs << title + u'|' + initialFolder;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return openUrlSucceeds;
    }
    QString desktopFolder() override { return desktopFolderAnswer; }
    int drawPercent() override { return draw; }
    void endProgram() override {
        ++endProgramCalls;
        // This snapshot lets a test tell which messages came before the end and which came after
        // it.
        messagesWhenEnded = int(messages.size());
    }
    void markWindowUrgent() override { ++urgentMarks; }

    // Returns the texts of the messages titled "Application Error", in the order they were shown.
    QStringList reports() const {
        QStringList texts;
        for (const Message& message : messages) {
            if (message.title == "Application Error") {
                texts << message.text;
            }
        }
        return texts;
    }

    QList<Message> messages;
    std::function<void()> onMessage;
    QStringList questions, prompts, fileDialogs, folderDialogs;
    QQueue<bool> yesNoAnswers;
    QQueue<QString> textAnswers;
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    QList<QUrl> openedUrls;
    bool openUrlSucceeds = true;
    // By default this is the running user's real desktop folder.
    QString desktopFolderAnswer = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // drawPercent returns this number unchanged.
    int draw = 50;
    int endProgramCalls = 0;
    // How many messages had been shown when the program was ended.
    int messagesWhenEnded = -1;
    // Whether the user presses the button a message offers beside OK.
    bool chooseAction = false;
    int urgentMarks = 0;
};
