#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Desktop;

// What a conversion run tells the user at its end.
struct RunReport {
    struct FailedJob {
        QString input;
        // The converter's own reason (without the "nconvert: INPUT: " it prints before it), or
        // the run's reason when the converter did not run.
        QString reason;
        // The same in words a user understands; the run's own reasons are such words already.
        QString plain;
    };
    struct WarnedJob {
        QString input;
        QStringList warnings;
    };
    struct Replacement {
        QString output;
        QString earlierInput;
        QString laterInput;
    };
    struct WrittenPdf {
        QString output;
        bool nextToOriginal = false;
    };

    int jobCount = 0;
    QList<FailedJob> failures;
    // Jobs that converted, with what the converter warned about.
    QList<WarnedJob> warned;
    QList<Replacement> replacements;
    // Every PDF the run wrote, once each, in the order they were first written.
    QList<WrittenPdf> written;
    // The files the run did not start because the user stopped it.
    QStringList notConverted;
    // This system could not wall the run's conversions off from the user's files (its kernel
    // has no Landlock): a document could reach them should it get past the interpreter.
    bool notWalledOff = false;

    bool stopped() const { return !notConverted.isEmpty(); }
    // "Done." (or how the user stopped the run), what went wrong if anything, and how many
    // PDFs were written where.
    QString message() const;
    // One paragraph per failed file, for the files left out by a stop, per file converted with
    // warnings and per replaced PDF; empty when there is nothing to add.
    QString details() const;
    // A file failed, warned or had its PDF replaced by a later one.
    bool hasProblems() const {
        return !failures.isEmpty() || !warned.isEmpty() || !replacements.isEmpty();
    }
    bool allWell() const { return !hasProblems() && !stopped(); }
    // The one folder that holds every PDF written, without a trailing "/"; empty when no PDF
    // was written or they went into several folders.
    QString outputFolder() const;

    // The same news for a desktop notification: a title and the sentences, one a line.
    QString notificationSummary() const;
    QString notificationBody() const;

private:
    QString headline() const;
    QString writtenSentence() const;
    QStringList problemSentences() const;
};

// Shows the report as the run's final message, offering to open the folder of the PDFs when
// they are all in one; tells the user when that folder cannot be opened.
void ShowRunReport(Desktop& desktop, const QString& title, const RunReport& report);
