#include "convert/provisioning.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>

#include "app/failure.h"
#include "shell/fileinfo.h"

namespace provisioning {

QString TempFolder() {
    for (const char* variable : {"TEMP", "XDG_RUNTIME_DIR"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QDir::tempPath();
}

QString ConverterPath() {
    return TempFolder() + QStringLiteral("/nconvert.exe");
}

namespace {

void RequireTrustworthy(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        throw Failure::fromErrno(errno, path);
    }
    const bool trusted = S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!trusted) {
        throw Failure(Failure::PermissionDenied,
                      QStringLiteral("%1 is not a converter of this user's own (it is a link, "
                                     "belongs to someone else or others may change it); "
                                     "remove it or point TEMP at a private folder.")
                          .arg(path));
    }
}

void WriteAll(int descriptor, const QByteArray& bytes, const QString& path) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw Failure::fromErrno(n < 0 ? errno : ENOSPC, path);
        }
        written += n;
    }
}

}  // namespace

void WriteFileIfMissing(const QByteArray& bytes, const QString& path) {
    QCoreApplication::processEvents();
    if (files::FileExists(path)) {
        RequireTrustworthy(path);
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    const int descriptor =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (descriptor < 0) {
        throw Failure::fromErrno(errno, path);
    }
    try {
        WriteAll(descriptor, bytes, path);
    } catch (...) {
        ::close(descriptor);
        ::unlink(native.constData());
        throw;
    }
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        throw Failure::fromErrno(error, path);
    }
}

}  // namespace provisioning
