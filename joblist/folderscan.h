#pragma once

#include <QString>
#include <QStringList>

class ErrorReporter;
class Guard;
class JobListModel;

// Turns a folder tree into its folders, breadth first, and their files, into job-list rows.
namespace folderscan {

// No folder whose path, and no subfolder whose own name, reaches this length is listed.
inline constexpr int kMaxPathLength = 260;

// True when a name holds a character the Western code page cannot write, a control character,
// a character coded 127..159 there, or "?".
bool HasUnusualCharacters(const QString& name);

// "*" and "?" over the whole name, ignoring letter case; "*.*" matches every name.
bool WildcardMatches(QStringView pattern, QStringView name);

// The names of the files of one folder that match the pattern and can be opened, in the order
// the folder is listed (sorted ignoring case). Throws Failure when the folder cannot be listed.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

// Extends the folder list (every entry ending in "/") by all folders below its entries, level
// by level, leaving out system folders, names that are not valid text, over-long ones, those that
// cannot be listed and any folder met a second time (through a link): so links that loop end at
// once. Lets the window's events run once per folder.
void GetSubDirectories2016(QStringList& folders, bool recurse, ErrorReporter& reporter);

// Appends every suitable file of the tree below start to the job list, folder by folder. With
// a guard each step is numbered and reported under it; without, a failure leaves the call.
// Returns how many files (of the pattern) and folders were left out because their names are
// not valid text.
int AddFolderTree(const QString& start, const QString& pattern, JobListModel& jobs,
                  ErrorReporter& reporter, Guard* guard = nullptr);

}  // namespace folderscan
