#pragma once

#include <QString>
#include <QStringList>

#include "converter/engineprotocol.h"

// How one job of a run ended: made once, where the converter's answer is read (an engine's
// result, or a single converter process's exit and output), and judged from here on without
// reading any text again.
struct JobResult {
    bool converted = false;
    // Why the job failed, as the converter tells it; None when the run itself tells why (the
    // converter could not be asked, or gave no answer), in words already meant for the user.
    nconvert::ReasonKind kind = nconvert::ReasonKind::None;
    QString subject;
    // The converter's words, or the run's.
    QString reason;
    QStringList warnings;

    bool toldByConverter() const { return kind != nconvert::ReasonKind::None; }
};

// What the converter answered.
JobResult ConverterResult(const nconvert::JobOutcome& outcome);
// A failure the run tells in its own words.
JobResult RunFailure(const QString& words);
// What a single converter process left: the outcome it wrote on its standard output when there
// is one; else its exit code, with the last line of its error output as the reason.
JobResult SingleProcessResult(int exitCode, const QByteArray& standardOutput,
                              const QString& errorLine);
