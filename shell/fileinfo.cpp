/*
 * Wraps stat, lstat, chmod and unlink behind paths checked by NativePath. The queries follow links
 * and turn any failure into false. ForceDeleteFile reports its failures as Failure, while
 * DeleteFileQuietly tries a plain unlink first and then falls back to the forced delete,
 * swallowing its Failure.
 */
#include "shell/fileinfo.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

#include "ground/failure.h"
#include "ground/yield.h"

namespace files {

namespace {

bool StatFollowingLinks(const QString& path, struct stat& info) {
    const std::optional<QByteArray> native = NativePath(path);
    return native && ::stat(native->constData(), &info) == 0;
}

}  // namespace

std::optional<QByteArray> NativePath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) {
        return std::nullopt;
    }
    return QFile::encodeName(path);
}

bool FileExists(const QString& path) {
    struct stat info;
    return StatFollowingLinks(path, info);
}

bool IsFolder(const QString& path) {
    struct stat info;
    return StatFollowingLinks(path, info) && S_ISDIR(info.st_mode);
}

bool IsSameFile(const QString& first, const QString& second) {
    struct stat a;
    struct stat b;
    // Device and inode together identify a file, so a link and its target, or two hard links,
    // compare equal.
    return StatFollowingLinks(first, a) && StatFollowingLinks(second, b) && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void ForceDeleteFile(const QString& path) {
    const std::optional<QByteArray> checked = NativePath(path);
    if (!checked) {
        throw Failure::fromErrno(ENOENT, path);
    }
    const QByteArray& native = *checked;
    struct stat info;
    // lstat rather than stat, so a link is removed itself rather than its target.
    if (::lstat(native.constData(), &info) != 0) {
        throw Failure::fromErrno(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
        throw Failure(Failure::PermissionDenied, QStringLiteral("%1: is a folder").arg(path));
    }
    // The owner's write bit is what "read-only" means here; give it back before unlinking,
    // since some file systems refuse to remove write-protected entries.
    if (!S_ISLNK(info.st_mode)) {
        ::chmod(native.constData(), info.st_mode | S_IWUSR);
    }
    // The chmod result is not checked; only the unlink's result decides whether this throws.
    if (::unlink(native.constData()) != 0) {
        throw Failure::fromErrno(errno, path);
    }
}

void DeleteFileQuietly(const QString& path) {
    YieldToWindow();
    const std::optional<QByteArray> native = NativePath(path);
    if (!native) {
        return;
    }
    struct stat info;
    // A folder skips the plain unlink and reaches ForceDeleteFile, which throws; the catch below
    // drops that Failure as well.
    if (::lstat(native->constData(), &info) == 0 && !S_ISDIR(info.st_mode) &&
        ::unlink(native->constData()) == 0) {
        return;
    }
    try {
        ForceDeleteFile(path);
    } catch (const Failure&) {
        // The caller never learns whether the file is gone; that is the contract.
    }
}

}  // namespace files
