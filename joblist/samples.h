#pragma once

#include <QString>

class Desktop;
class JobListModel;

// The example files shipped in the "Samples" folder beside the program, remembered as a
// scrambled list under "Snapshot".
namespace samples {

inline constexpr char kKey[] = "lanterns";

// Each character's code plus the key letter's code, wrapping past 255 to 1 (255 is subtracted).
// Lets the window's events run once per character. Throws Failure beyond 32767 characters.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& text, const QString& key);

// Records the sample folder's files as "Snapshot".
void BuildSampleList(const QString& programFolder);

// The start-up step: records the list when "Snapshot" reads as empty.
void RecordSampleListIfMissing(const QString& programFolder);

// Appends every recorded sample that exists and is not listed yet, then offers to open the
// sample folder. Failures leave the call.
void LoadSampleFiles(JobListModel& jobs, Desktop& desktop, const QString& programFolder);

}  // namespace samples
