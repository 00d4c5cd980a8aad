/*
 * Provides the window with a desktop that needs no user: every question is answered no or empty,
 * pickers choose nothing, and each message is recorded with its time on clock, which WindowRun
 * reads as the end of a run.
 */
#pragma once

#include <QElapsedTimer>

#include "ground/desktop.h"

// Answers every dialog at once and notes when the last message appeared.
class BenchDesktop : public Desktop {
public:
    void showMessage(const QString&, const QString& text, Icon, const QString&) override {
        lastMessage = text;
        // Only the last message is kept. messageAt counts nanoseconds since clock.start(), so the
        // caller must start the clock first.
        messageAt = clock.nsecsElapsed();
    }
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString askText(const QString&, const QString&, const QString&) override { return {}; }
    QStringList pickOpenFiles(const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return true; }
    int drawPercent() override { return 50; }
    void endProgram() override {}

    QElapsedTimer clock;
    QString lastMessage;
    qint64 messageAt = 0;
};
