#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a conversion run tells the user at its end.
struct RunReport {
    struct FailedJob {
        QString input;
        QString reason;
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

    int jobCount = 0;
    QList<FailedJob> failures;
    // Jobs that converted, with what the converter warned about.
    QList<WarnedJob> warned;
    QList<Replacement> replacements;

    // "Done." alone when every job converted without a warning and no PDF replaced another of
    // the same run.
    QString message() const;
    // One paragraph per failed file, per file converted with warnings and per replaced PDF;
    // empty when there is nothing to add.
    QString details() const;
    bool allWell() const {
        return failures.isEmpty() && warned.isEmpty() && replacements.isEmpty();
    }
};
