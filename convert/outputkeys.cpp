/*
 * Decides whether two PDF paths lead to one file by resolving each folder to its canonical path
 * and folding the file name's case where the folder treats names alike regardless of case. Whether
 * case is ignored is learned from the file system type or its case-folding flag first, then by
 * looking up an existing name in swapped case, and last by making a temporary file and doing the
 * same. OutputKeys keeps each folder's answer under the path text it was given, so a folder is
 * probed once per text.
 */
#include "convert/outputkeys.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

constexpr long kFatMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
#ifndef FS_CASEFOLD_FL
constexpr int FS_CASEFOLD_FL = 0x40000000;
#endif
// Enough entries to meet a name with letters in any real folder, few enough to stay quick in a
// folder of 100,000 files.
constexpr int kEntriesLooked = 64;

bool SameFile(const QByteArray& first, const QByteArray& second) {
    struct stat a {
    }, b{};
    // lstat compares the links themselves, not their targets; the same device and inode means the
    // two names are one directory entry.
    return ::lstat(first.constData(), &a) == 0 && ::lstat(second.constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name with its letters' case swapped; the same name when it has no letters.
QByteArray SwappedCase(const QByteArray& name) {
    QByteArray swapped = name;
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z') {
            // Only ASCII letters swap: "Ab1.pdf" becomes "aB1.pdf", and a name without letters
            // stays equal, which NameWithLetters uses to skip it.
            c = char(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return swapped;
}

bool FileSystemSaysSo(const QByteArray& folder) {
    struct statfs info {};
    // A FAT or exFAT type decides at once; other file systems go on to the folder's flags.
    if (::statfs(folder.constData(), &info) == 0 &&
        (long(info.f_type) == kFatMagic || long(info.f_type) == kExfatMagic)) {
        return true;
    }
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    // A folder that cannot be opened, or a file system without these flags, makes the ioctl fail
    // and counts as case-sensitive.
    const bool folded = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags & FS_CASEFOLD_FL) != 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return folded;
}

// A name of the folder that has ASCII letters, or empty.
QByteArray NameWithLetters(const QByteArray& folder) {
    DIR* entries = ::opendir(folder.constData());
    QByteArray found;
    // Ends at the first name with letters, after kEntriesLooked entries or at the folder's end;
    // "." and ".." swap to themselves and are passed over.
    for (int looked = 0; entries && looked < kEntriesLooked && found.isEmpty(); ++looked) {
        const dirent* entry = ::readdir(entries);
        if (!entry) {
            break;
        }
        const QByteArray name(entry->d_name);
        if (SwappedCase(name) != name) {
            found = name;
        }
    }
    if (entries) {
        ::closedir(entries);
    }
    return found;
}

bool NameAnswersInOtherCase(const QByteArray& folder, const QByteArray& name) {
    // In a case-sensitive folder the swapped name either does not exist, making lstat fail, or
    // names another file, so only a folder that ignores case gives true.
    return SameFile(folder + '/' + name, folder + '/' + SwappedCase(name));
}

}  // namespace

bool FolderIgnoresCase(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (FileSystemSaysSo(path)) {
        return true;
    }
    // An existing name is tried first, so the folder is written to only when none has letters.
    if (const QByteArray name = NameWithLetters(path); !name.isEmpty()) {
        return NameAnswersInOtherCase(path, name);
    }
    // The template's letters make the swapped name differ; the file is removed when probe goes out
    // of scope, and a folder where it cannot be made counts as case-sensitive.
    QTemporaryFile probe(folder + QStringLiteral("/.brindlewick-case-XXXXXX"));
    return probe.open() &&
           NameAnswersInOtherCase(path, QFile::encodeName(QFileInfo(probe.fileName()).fileName()));
}

QString OutputKeys::keyOf(const QString& output) {
    const QFileInfo file(output);
    const Folder& folder = folderOf(file.path());
    if (folder.realPath.isEmpty()) {
        // An unresolvable folder keys by the path as given, so only identical texts match.
        return output;
    }
    const QString name = file.fileName();
    // In a folder that ignores case, "Report.pdf" and "REPORT.pdf" both give realPath +
    // "/report.pdf".
    return folder.realPath + u'/' + (folder.ignoresCase ? name.toCaseFolded() : name);
}

const OutputKeys::Folder& OutputKeys::folderOf(const QString& folderPath) {
    // The cache key is the path text, so "a/../b" and "b" are probed separately yet resolve to the
    // same realPath.
    const auto known = m_folders.constFind(folderPath);
    if (known != m_folders.constEnd()) {
        return *known;
    }
    Folder folder;
    folder.realPath = QDir(folderPath).canonicalPath();
    folder.ignoresCase = !folder.realPath.isEmpty() && FolderIgnoresCase(folder.realPath);
    // The reference points into m_folders and is used by keyOf before any later insert.
    return *m_folders.insert(folderPath, folder);
}
