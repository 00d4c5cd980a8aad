#include "joblist/folderscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "ground/failure.h"
#include "ground/guard.h"
#include "ground/yield.h"
#include "joblist/codepage.h"
#include "joblist/joblistmodel.h"
#include "shell/attributes.h"
#include "shell/pathhelpers.h"

namespace folderscan {

namespace {

const QString kScanTag = QStringLiteral("TundrelTitle2021/08/31.AddFolder.GetSubDirectories2016");
constexpr int kSystemFolder = attributes::Directory | attributes::System | attributes::Hidden;
constexpr int kSystemFolderLink = kSystemFolder | attributes::ReparsePoint;

bool IsRootFolder(const QString& folder) {
    return folder == QLatin1String("/");
}

// A folder is looked into unless it is a system folder; the root always is.
bool MayBeWalked(const QString& folder, int bits) {
    return IsRootFolder(folder) || (bits != kSystemFolder && bits != kSystemFolderLink);
}

// Names compare as their upper-case forms do, one UTF-16 unit at a time, as NTFS orders
// them (so "_" follows the letters); names equal but for letter case keep a fixed order.
bool UpperCaseLess(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t left = a[i].toUpper().unicode();
        const char16_t right = b[i].toUpper().unicode();
        if (left != right) {
            return left < right;
        }
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The state one walk keeps from its first folder to its last.
struct WalkState {
    attributes::FileSystemKinds fileSystems;
    // Every folder looked at so far: a folder reached again through a link is left out.
    QSet<attributes::FileIdentity> seen;
};

// A file of a folder listing, with what the scan needs to know of it.
struct FileEntry {
    QString name;
    bool canBeOpened;   // a regular file, links followed
    bool isHiddenFile;  // attributes exactly archive + hidden
};

// The entries of one folder, split into folders (links followed) and everything else.
struct Listing {
    QStringList folders;
    QList<FileEntry> files;
    // Names that are not valid text, left out: of folders, and of other entries as far as
    // they can be shown.
    int foldersNotText = 0;
    QStringList otherNamesNotText;
};

// The names left out of the current folder add because they are not valid text. The walk runs
// on the window's thread, one at a time, and its steps keep the signatures the design gives
// them, so the count is kept here rather than passed along.
int namesNotTextLeftOut = 0;

// Classifies one entry with as few queries as its type allows: the folder listing already
// says what most entries are, and only dot-names and links need a closer look.
void AddEntry(Listing& listing, const QByteArray& folderPath, const dirent& entry) {
    const QString name = QFile::decodeName(entry.d_name);
    // A name that is not valid text cannot be shown or handed on, and would name another file.
    if (QFile::encodeName(name) != entry.d_name) {
        if (entry.d_type == DT_DIR) {
            ++listing.foldersNotText;
        } else {
            listing.otherNamesNotText.append(name);
        }
        return;
    }
    const bool dotName = entry.d_name[0] == '.';
    if (entry.d_type == DT_DIR) {
        listing.folders.append(name);
        return;
    }
    if (entry.d_type == DT_REG && !dotName) {
        listing.files.append({name, true, false});
        return;
    }
    const QByteArray full = folderPath + '/' + entry.d_name;
    struct stat link;
    struct stat target;
    const bool linkKnown = ::lstat(full.constData(), &link) == 0;
    const bool isLink = linkKnown && S_ISLNK(link.st_mode);
    const bool targetKnown = linkKnown && (!isLink || ::stat(full.constData(), &target) == 0);
    if (targetKnown && !isLink) {
        target = link;
    }
    if (targetKnown && S_ISDIR(target.st_mode)) {
        listing.folders.append(name);
        return;
    }
    const bool regular = targetKnown && S_ISREG(target.st_mode);
    const bool writable = targetKnown && (target.st_mode & S_IWUSR) != 0;
    listing.files.append({name, regular, regular && dotName && !isLink && writable});
}

Listing ListFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* directory = ::opendir(native.constData());
    if (directory == nullptr) {
        throw Failure::fromErrno(errno, folder);
    }
    // A folder that may be listed but not entered names files that cannot be opened.
    const bool entered = ::faccessat(AT_FDCWD, native.constData(), X_OK, AT_EACCESS) == 0;
    Listing listing;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) {
            AddEntry(listing, native, *entry);
        }
        errno = 0;
    }
    const int readError = errno;
    ::closedir(directory);
    if (readError != 0) {
        throw Failure::fromErrno(readError, folder);
    }
    if (!entered) {
        for (FileEntry& file : listing.files) {
            file.canBeOpened = false;
        }
    }
    std::sort(listing.folders.begin(), listing.folders.end(), UpperCaseLess);
    std::sort(listing.files.begin(), listing.files.end(),
              [](const FileEntry& a, const FileEntry& b) { return UpperCaseLess(a.name, b.name); });
    return listing;
}

// The files of a folder that match the pattern and can be opened.
QList<FileEntry> OpenableFiles(const QString& folder, const QString& pattern) {
    QList<FileEntry> matching;
    Listing listing = ListFolder(folder);
    for (const QString& name : std::as_const(listing.otherNamesNotText)) {
        namesNotTextLeftOut += WildcardMatches(pattern, name) ? 1 : 0;
    }
    for (FileEntry& file : listing.files) {
        if (file.canBeOpened && WildcardMatches(pattern, file.name)) {
            matching.append(std::move(file));
        }
    }
    return matching;
}

// Every name that is valid text reaches the converter intact, whatever its script, so only
// names that are not valid text (left out when listed) and over-long ones are skipped.
bool KeepSubfolder(const QString& name) {
    return name.size() < kMaxPathLength && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// The attributes and identity of a path that is a folder; nothing for anything else. One
// query answers whether it is a folder, whether it may be walked and whether it was seen.
std::optional<attributes::Info> FolderInfo(const QString& folder, WalkState& state) {
    const std::optional<attributes::Info> info = attributes::Query(folder, state.fileSystems);
    if (!info || (info->bits & attributes::Directory) == 0) {
        return std::nullopt;
    }
    return info;
}

// Lists the subfolders of one folder (with its attributes) into found. Returns false when the
// folder must leave the list because it may not be listed or has vanished.
bool ListSubfolders(const QString& folder, int bits, QStringList& found) {
    YieldToWindow();
    if (!MayBeWalked(folder, bits)) {
        return true;
    }
    try {
        const Listing listing = ListFolder(folder);
        namesNotTextLeftOut += listing.foldersNotText;
        for (const QString& name : listing.folders) {
            YieldToWindow();
            if (KeepSubfolder(name)) {
                found.append(folder + name + u'/');
            }
        }
    } catch (const Failure& failure) {
        return failure.number() != Failure::PermissionDenied &&
               failure.number() != Failure::PathNotFound;
    }
    return true;
}

// Runs a numbered step under the command's guard, or plainly when there is none.
template <class Step>
void RunStep(Guard* guard, int line, Step&& step) {
    if (guard) {
        guard->run(line, std::forward<Step>(step));
    } else {
        step();
    }
}

// What becomes of one entry of the folder list once it has been looked at.
enum class Verdict { Keep, SeenBefore, CannotBeListed };

Verdict ExamineFolder(const QString& folder, QStringList& found, WalkState& state) {
    const std::optional<attributes::Info> info = FolderInfo(folder, state);
    if (!info) {
        return Verdict::Keep;
    }
    if (state.seen.contains(info->identity)) {
        return Verdict::SeenBefore;
    }
    state.seen.insert(info->identity);
    if (folder.size() >= kMaxPathLength) {
        return Verdict::Keep;
    }
    return ListSubfolders(folder, info->bits, found) ? Verdict::Keep : Verdict::CannotBeListed;
}

// One level of the walk: lists the subfolders of every entry, walks them as the next level,
// then appends them (and the levels below) to the list.
void WalkLevel(QStringList& folders, bool recurse, ErrorReporter& reporter, WalkState& state) {
    Guard guard(kScanTag, reporter);
    QStringList found;
    for (qsizetype i = 0; i < folders.size();) {
        const QString folder = folders[i];
        Verdict verdict = Verdict::Keep;
        guard.run(106, [&] { verdict = ExamineFolder(folder, found, state); });
        if (verdict == Verdict::Keep) {
            ++i;
        } else if (verdict == Verdict::SeenBefore) {
            folders.removeAt(i);
        } else {
            // The first entry naming this folder leaves; the walk goes on after the current one.
            const qsizetype first = folders.indexOf(folder);
            folders.removeAt(first);
            i = first <= i ? i : i + 1;
        }
    }
    if (!found.isEmpty() && recurse) {
        guard.run(150, [&] { WalkLevel(found, true, reporter, state); });
    }
    for (const QString& folder : std::as_const(found)) {
        guard.run(154, [&] {
            const std::optional<attributes::Info> info = FolderInfo(folder, state);
            if (!info) {
                return;
            }
            YieldToWindow();
            if (MayBeWalked(folder, info->bits)) {
                folders.append(folder);
            }
        });
    }
}

}  // namespace

bool HasUnusualCharacters(const QString& name) {
    for (const QChar character : name) {
        const int code = codepage::CodeOf(character);
        if (code < 32 || (code >= 127 && code <= 159) || code == '?') {
            return true;
        }
    }
    return false;
}

bool WildcardMatches(QStringView pattern, QStringView name) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
        return true;
    }
    // Greedy match with one backtracking point, the last "*" seen.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
    QStringList names;
    for (const FileEntry& file :
         OpenableFiles(folder.endsWith(u'/') ? folder : folder + u'/', pattern)) {
        names.append(file.name);
    }
    return names;
}

void GetSubDirectories2016(QStringList& folders, bool recurse, ErrorReporter& reporter) {
    WalkState state;
    WalkLevel(folders, recurse, reporter, state);
}

int AddFolderTree(const QString& start, const QString& pattern, JobListModel& jobs,
                  ErrorReporter& reporter, Guard* guard) {
    // A drop handled while another add walks (the walk lets window events run) counts for
    // itself; the add it interrupted goes on with its own count afterwards.
    const int interrupted = std::exchange(namesNotTextLeftOut, 0);
    const auto restore = qScopeGuard([interrupted] { namesNotTextLeftOut = interrupted; });
    QStringList folders;
    RunStep(guard, 116, [&] { folders.append(start.endsWith(u'/') ? start : start + u'/'); });
    RunStep(guard, 118, [&] { GetSubDirectories2016(folders, true, reporter); });
    for (const QString& entry : std::as_const(folders)) {
        // Names hold no separator, so normalising the folder once normalises every path in it.
        const QString folder = paths::NormalizeBackslashes(entry.left(entry.size() - 1));
        QList<FileEntry> files;
        RunStep(guard, 124, [&] { files = OpenableFiles(entry, pattern); });
        QStringList rows;
        rows.reserve(files.size());
        for (const FileEntry& file : std::as_const(files)) {
            if (!file.name.startsWith(u'~') && !file.isHiddenFile) {
                rows.append(paths::JoinPath(folder, file.name));
            }
        }
        jobs.append(rows);
    }
    return namesNotTextLeftOut;
}

}  // namespace folderscan
