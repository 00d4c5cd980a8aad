/*
 * Keeps the list of sample files as one setting: the sample folder's files are joined with "|",
 * scrambled character by character against a key and stored under "Snapshot". Loading unscrambles
 * the setting, splits it, and appends to the job list each path that still exists and is not
 * listed yet. Scrambling and unscrambling share one loop and differ only in how a character's code
 * and the key's code combine.
 */
#include "joblist/samples.h"

#include "ground/apptitle.h"
#include "ground/desktop.h"
#include "ground/failure.h"
#include "ground/settings.h"
#include "ground/yield.h"
#include "joblist/codepage.h"
#include "joblist/folderscan.h"
#include "joblist/joblistmodel.h"
#include "shell/fileinfo.h"

namespace samples {

namespace {

constexpr int kLongestText = 32767;
const QString kSnapshot = QStringLiteral("Snapshot");

QString SampleFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Samples");
}

// A character outside the code page is written as "?", as converting text to it would.
int CodeOrQuestionMark(QChar character) {
    const int code = codepage::CodeOf(character);
    return code < 0 ? '?' : code;
}

template <class Combine>
QString Transform(const QString& text, const QString& key, Combine combine) {
    if (text.size() > kLongestText || key.size() > kLongestText) {
        throw Failure(Failure::Overflow, QStringLiteral("Overflow"));
    }
    QString result;
    result.reserve(text.size());
    qsizetype keyPosition = 0;
    for (const QChar character : text) {
        YieldToWindow();
        const int code = CodeOrQuestionMark(character);
        const int keyCode = CodeOrQuestionMark(key[keyPosition]);
        // The key repeats: with a key of 8 characters, the ninth text character takes the first
        // key character again.
        keyPosition = (keyPosition + 1) % key.size();
        result.append(codepage::CharacterOf(combine(code, keyCode)));
    }
    return result;
}

}  // namespace

QString ScrambleText(const QString& text, const QString& key) {
    return Transform(text, key, [](int code, int keyCode) {
        const int sum = code + keyCode;
        // Sums run from 0 to 510 and wrap by subtracting 255: code 200 plus key code 100 gives
        // 300, stored as 45.
        return sum > 255 ? sum - 255 : sum;
    });
}

QString UnscrambleText(const QString& text, const QString& key) {
    return Transform(text, key, [](int code, int keyCode) {
        const int difference = code - keyCode;
        // The inverse of the scramble: 45 minus 100 is -55, which is below 1, so 255 is added back
        // to give 200.
        return difference < 1 ? difference + 255 : difference;
    });
}

void BuildSampleList(const QString& programFolder) {
    QStringList paths;
    // A missing sample folder simply has no samples.
    QStringList names;
    if (files::IsFolder(SampleFolder(programFolder))) {
        names = folderscan::GetFilesInFolder(SampleFolder(programFolder), QStringLiteral("*.*"));
    }
    for (const QString& name : std::as_const(names)) {
        paths << SampleFolder(programFolder) + u'/' + name;
    }
    // An empty or missing sample folder stores empty text, so the start-up check finds the setting
    // empty and builds the list again at the next start.
    settings::WriteSetting(kSnapshot, ScrambleText(paths.join(u'|'), QString::fromLatin1(kKey)));
}

void RecordSampleListIfMissing(const QString& programFolder) {
    if (settings::ReadSetting(kSnapshot, QString()).isEmpty()) {
        BuildSampleList(programFolder);
    }
}

void LoadSampleFiles(JobListModel& jobs, Desktop& desktop, const QString& programFolder) {
    const QString stored = settings::ReadSetting(kSnapshot, false);
    const QString list = UnscrambleText(stored, QString::fromLatin1(kKey));
    if (!list.isEmpty()) {
        for (const QString& path : list.split(u'|')) {
            if (files::FileExists(path) && !jobs.ListContains(path)) {
                jobs.append(path);
            }
        }
    }
    const bool openFolder = desktop.askYesNo(
        ApplicationTitle(),
        QStringLiteral("Would you like this software to open the folder where these sample files "
                       "are stored (so that you can view them before working with them)?"));
    if (openFolder) {
        OpenFolderOrExplain(desktop, SampleFolder(programFolder),
                            QStringLiteral("The sample folder"));
    }
}

}  // namespace samples
