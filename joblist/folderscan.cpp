#include "joblist/folderscan.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>

#include "app/failure.h"
#include "app/guard.h"
#include "joblist/codepage.h"
#include "joblist/joblistmodel.h"
#include "shell/attributes.h"
#include "shell/fileinfo.h"
#include "shell/pathhelpers.h"

namespace folderscan {

namespace {

const QString kScanTag = QStringLiteral("TundrelTitle2021/08/31.AddFolder.GetSubDirectories2016");
constexpr int kSystemFolder = attributes::Directory | attributes::System | attributes::Hidden;
constexpr int kSystemFolderLink = kSystemFolder | attributes::ReparsePoint;
constexpr int kHiddenFile = attributes::Archive | attributes::Hidden;

void Yield() {
    QCoreApplication::processEvents();
}

bool IsRootFolder(const QString& folder) {
    return folder == QLatin1String("/");
}

// A folder is looked into unless it is a system folder; the root always is.
bool MayBeWalked(const QString& folder, int bits) {
    return IsRootFolder(folder) || (bits != kSystemFolder && bits != kSystemFolderLink);
}

bool CaseInsensitiveLess(const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// The entries of one folder, split into folders (links followed) and everything else.
struct Listing {
    QStringList folders;
    QStringList others;
};

bool EntryIsFolder(const QByteArray& folderPath, const dirent& entry) {
    if (entry.d_type == DT_DIR) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat info;
    const QByteArray full = folderPath + '/' + entry.d_name;
    return ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

Listing ListFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* directory = ::opendir(native.constData());
    if (directory == nullptr) {
        throw Failure::fromErrno(errno, folder);
    }
    Listing listing;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        (EntryIsFolder(native, *entry) ? listing.folders : listing.others).append(name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(directory);
    if (readError != 0) {
        throw Failure::fromErrno(readError, folder);
    }
    std::sort(listing.folders.begin(), listing.folders.end(), CaseInsensitiveLess);
    std::sort(listing.others.begin(), listing.others.end(), CaseInsensitiveLess);
    return listing;
}

bool KeepSubfolder(const QString& name) {
    return name.size() < kMaxPathLength && !HasUnusualCharacters(name) && !name.contains(u'?') &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Lists the subfolders of one folder into found. Returns false when the folder must leave
// the list (it may not be listed, or it vanished).
bool ListSubfolders(const QString& folder, QStringList& found) {
    const std::optional<int> bits = attributes::Of(folder);
    Yield();
    if (!bits) {
        return false;
    }
    if (!MayBeWalked(folder, *bits)) {
        return true;
    }
    try {
        for (const QString& name : ListFolder(folder).folders) {
            Yield();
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
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList names;
    for (const QString& name : ListFolder(prefix).others) {
        if (WildcardMatches(pattern, name) && attributes::FileCanBeOpened(prefix + name)) {
            names.append(name);
        }
    }
    return names;
}

void GetSubDirectories2016(QStringList& folders, bool recurse, ErrorReporter& reporter) {
    Guard guard(kScanTag, reporter);
    QStringList found;
    for (qsizetype i = 0; i < folders.size();) {
        const QString folder = folders[i];
        bool keep = true;
        guard.run(106, [&] {
            if (files::IsFolder(folder) && folder.size() < kMaxPathLength) {
                keep = ListSubfolders(folder, found);
            }
        });
        if (keep) {
            ++i;
            continue;
        }
        // The first entry naming this folder leaves; the walk goes on after the current one.
        const qsizetype first = folders.indexOf(folder);
        folders.removeAt(first);
        i = first <= i ? i : i + 1;
    }
    if (!found.isEmpty() && recurse) {
        guard.run(150, [&] { GetSubDirectories2016(found, true, reporter); });
    }
    for (const QString& folder : std::as_const(found)) {
        guard.run(154, [&] {
            if (!files::IsFolder(folder)) {
                return;
            }
            Yield();
            const std::optional<int> bits = attributes::Of(folder);
            if (bits && MayBeWalked(folder, *bits)) {
                folders.append(folder);
            }
        });
    }
}

void AddFolderTree(const QString& start, const QString& pattern, JobListModel& jobs,
                   ErrorReporter& reporter, Guard* guard) {
    QStringList folders;
    RunStep(guard, 116, [&] { folders.append(start.endsWith(u'/') ? start : start + u'/'); });
    RunStep(guard, 118, [&] { GetSubDirectories2016(folders, true, reporter); });
    for (const QString& entry : std::as_const(folders)) {
        const QString folder = entry.left(entry.size() - 1);
        QStringList names;
        RunStep(guard, 124, [&] { names = GetFilesInFolder(folder, pattern); });
        QStringList rows;
        for (const QString& name : std::as_const(names)) {
            if (name.startsWith(u'~')) {
                continue;
            }
            const QString path = paths::JoinPath(folder, name);
            RunStep(guard, 134, [&] {
                const std::optional<int> bits = attributes::Of(path);
                if (attributes::FileCanBeOpened(path) && bits && *bits != kHiddenFile) {
                    rows.append(paths::NormalizeBackslashes(path));
                }
            });
        }
        jobs.append(rows);
    }
}

}  // namespace folderscan
