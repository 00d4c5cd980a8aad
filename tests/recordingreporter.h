#pragma once

#include <QStringList>

#include "ground/guard.h"

// Keeps the error reports a command shows, in order.
class RecordingReporter : public ErrorReporter {
public:
    void showErrorReport(const QString& text) override { reports << text; }
    QStringList reports;
};
