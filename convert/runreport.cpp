/*
 * Turns a finished or stopped run's RunReport into text: a short message of paragraphs for the
 * dialog, a list of details for each file, and a shorter notification. headline, problemSentences
 * and writtenSentence are shared by message and notificationBody, so both give the same counts.
 * ShowRunReport picks the icon from the report and offers to open the output folder only when
 * outputFolder finds exactly one folder for all written PDFs.
 */
#include "convert/runreport.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

#include "ground/desktop.h"
#include "shell/pathhelpers.h"

namespace {

// Separates the paragraphs of message(); details() separates its paragraphs with blank lines
// instead.
const QString kParagraphBreak = QStringLiteral("\r\r");
const QString kIndent = QStringLiteral("\n    ");

QString FolderWithoutSlash(const QString& path) {
    QString folder = paths::FolderOf(path);
    // A root folder "/" keeps its slash; others lose it, so that "/out/" and "/out" count as one
    // folder in outputFolder().
    if (folder.size() > 1 && folder.endsWith(u'/')) {
        folder.chop(1);
    }
    return folder;
}

// The failure in plain words first; the converter's own words after them when they differ.
QString FailureParagraph(const RunReport::FailedJob& failure) {
    const QString& plain = failure.plain;
    QString paragraph = QStringLiteral("Not converted: ") + failure.input + kIndent + plain;
    if (plain != failure.reason) {
        paragraph += kIndent + QStringLiteral("nconvert: ") + failure.reason;
    }
    return paragraph;
}

// Past this many failures the list is long enough to need a summary before it.
constexpr int kFailuresBeforeSummary = 10;

// "N files: reason", one line for each reason in plain words, the commonest first.
QString FailureSummary(const QList<RunReport::FailedJob>& failures) {
    QHash<QString, int> counts;
    QStringList order;
    for (const RunReport::FailedJob& failure : failures) {
        // Post-increment: the first failure with a given reason sees 0, and records the reason's
        // first-seen position.
        if (counts[failure.plain]++ == 0) {
            order << failure.plain;
        }
    }
    // Stable, so equal counts keep first-seen order: reasons A, B, C, B give "2 files: B" first,
    // then A and C with one file each.
    std::stable_sort(order.begin(), order.end(), [&counts](const QString& a, const QString& b) {
        return counts.value(a) > counts.value(b);
    });
    // English digit grouping, so 1234 reads as "1,234" whatever the system locale.
    const QLocale numbers(QLocale::English);
    QString summary = QStringLiteral("Not converted, by reason:");
    for (const QString& reason : std::as_const(order)) {
        const int count = counts.value(reason);
        summary += kIndent + numbers.toString(count) +
                   (count == 1 ? QStringLiteral(" file: ") : QStringLiteral(" files: ")) + reason;
    }
    return summary;
}

}  // namespace

QString RunReport::headline() const {
    if (stopped()) {
        return QStringLiteral("Converting was stopped: %1 of %2 files were not converted.")
            .arg(notConverted.size())
            .arg(jobCount);
    }
    return QStringLiteral("Done.");
}

QString RunReport::outputFolder() const {
    QSet<QString> folders;
    for (const WrittenPdf& pdf : written) {
        folders.insert(FolderWithoutSlash(pdf.output));
    }
    // Empty when nothing was written or when the PDFs went to more than one folder.
    return folders.size() == 1 ? *folders.constBegin() : QString();
}

QString RunReport::writtenSentence() const {
    if (written.isEmpty()) {
        return QStringLiteral("No PDF was written.");
    }
    // Both flags are set in one pass: "all" decides the first case, and "any" rules out naming a
    // folder.
    bool allNextToOriginals = true;
    bool anyNextToOriginals = false;
    for (const WrittenPdf& pdf : written) {
        allNextToOriginals = allNextToOriginals && pdf.nextToOriginal;
        anyNextToOriginals = anyNextToOriginals || pdf.nextToOriginal;
    }
    QString place;
    if (allNextToOriginals) {
        place = QStringLiteral("next to the originals");
    } else if (const QString folder = outputFolder(); !anyNextToOriginals && !folder.isEmpty()) {
        place = QStringLiteral("to ") + folder;
    } else {
        // The option or the folder was changed during the run.
        place = QStringLiteral("to several folders");
    }
    return written.size() == 1
               ? QStringLiteral("1 PDF was written %1.").arg(place)
               : QStringLiteral("%1 PDFs were written %2.").arg(written.size()).arg(place);
}

QStringList RunReport::problemSentences() const {
    QStringList sentences;
    if (!failures.isEmpty()) {
        sentences << QStringLiteral("%1 of %2 files could not be converted.")
                         .arg(failures.size())
                         .arg(jobCount);
    }
    if (!warned.isEmpty()) {
        sentences
            << (warned.size() == 1
                    ? QStringLiteral("1 file was converted with warnings.")
                    : QStringLiteral("%1 files were converted with warnings.").arg(warned.size()));
    }
    if (!replacements.isEmpty()) {
        sentences << (replacements.size() == 1
                          ? QStringLiteral(
                                "1 PDF was replaced by the PDF of a later file with the same name.")
                          : QStringLiteral("%1 PDFs were replaced by the PDFs of later files with "
                                           "the same name.")
                                .arg(replacements.size()));
    }
    return sentences;
}

QString RunReport::message() const {
    QStringList paragraphs{headline()};
    paragraphs << problemSentences() << writtenSentence();
    if (notWalledOff) {
        paragraphs << QStringLiteral(
            "This computer cannot wall the conversions off from your other files, so a "
            "hostile file could reach them. Convert only files you trust here.");
    }
    if (!allWell()) {
        paragraphs << QStringLiteral("Show Details lists each file.");
    }
    return paragraphs.join(kParagraphBreak);
}

QString RunReport::details() const {
    QStringList paragraphs;
    // The summary appears only from 11 failures on; each failure still gets its own paragraph
    // after it.
    if (failures.size() > kFailuresBeforeSummary) {
        paragraphs << FailureSummary(failures);
    }
    for (const FailedJob& failure : failures) {
        paragraphs << FailureParagraph(failure);
    }
    if (stopped()) {
        // Every name not reached is listed on its own indented line under a single heading.
        paragraphs << QStringLiteral("Not converted, because converting was stopped:") + kIndent +
                          notConverted.join(kIndent);
    }
    for (const WarnedJob& job : warned) {
        paragraphs << QStringLiteral("Converted with warnings: %1").arg(job.input) + kIndent +
                          job.warnings.join(kIndent);
    }
    for (const Replacement& replacement : replacements) {
        paragraphs << QStringLiteral("Replaced: %1\n    first from %2\n    then from %3")
                          .arg(replacement.output, replacement.earlierInput,
                               replacement.laterInput);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString RunReport::notificationSummary() const {
    return stopped() ? QStringLiteral("Converting stopped") : QStringLiteral("Converting finished");
}

QString RunReport::notificationBody() const {
    QStringList lines;
    // The headline goes in only for a stopped run; otherwise the summary already says the run
    // finished.
    if (stopped()) {
        lines << headline();
    }
    lines << problemSentences() << writtenSentence();
    return lines.join(u'\n');
}

void ShowRunReport(Desktop& desktop, const QString& title, const RunReport& report) {
    // Problems take precedence over stopping: a stopped run with failures shows a warning, a
    // stopped run without them shows information, and a complete run without problems shows no
    // icon.
    const Desktop::Icon icon = report.hasProblems() ? Desktop::Icon::Warning
                               : report.stopped()   ? Desktop::Icon::Information
                                                    : Desktop::Icon::None;
    const QString folder = report.outputFolder();
    if (folder.isEmpty()) {
        desktop.showMessage(title, report.message(), icon, report.details());
        return;
    }
    // The folder is opened only when showMessageWithAction returns true for the Open Folder
    // action.
    if (desktop.showMessageWithAction(title, report.message(), icon, report.details(),
                                      QStringLiteral("Open Folder"))) {
        OpenFolderOrExplain(desktop, folder, QStringLiteral("The folder of the PDFs"));
    }
}
