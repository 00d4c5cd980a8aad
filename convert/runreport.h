#pragma once

#include <QList>
#include <QString>

// What a conversion run tells the user at its end.
struct RunReport {
    struct FailedJob {
        QString input;
        QString reason;
    };
    struct Replacement {
        QString output;
        QString earlierInput;
        QString laterInput;
    };

    int jobCount = 0;
    QList<FailedJob> failures;
    QList<Replacement> replacements;

    // "Done." alone when every job succeeded and no PDF replaced another of the same run.
    QString message() const;
    // One paragraph per failed file and per replaced PDF; empty when there is nothing to add.
    QString details() const;
    bool allWell() const { return failures.isEmpty() && replacements.isEmpty(); }
};
