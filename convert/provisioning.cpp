#include "convert/provisioning.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "ground/failure.h"
#include "ground/yield.h"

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

// Another run holds the file exclusively only for the moment it takes to delete it; a hold
// that lasts longer than this is not a run of this program.
constexpr int kLockAttempts = 500;
constexpr std::chrono::milliseconds kLockPause{10};

bool Trustworthy(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Failure Untrustworthy(const QString& path) {
    return Failure(Failure::PermissionDenied,
                   QStringLiteral("%1 is not a converter of this user's own (it is a link, "
                                  "belongs to someone else or others may change it); "
                                  "remove it or point TEMP at a private folder.")
                       .arg(path));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the path (not following a link) names the file open on the descriptor.
bool PathNamesDescriptor(const QByteArray& native, int descriptor) {
    struct stat named;
    struct stat opened;
    return ::lstat(native.constData(), &named) == 0 && ::fstat(descriptor, &opened) == 0 &&
           SameFile(named, opened);
}

// Opens the trusted file at the path for reading; -1 when nothing is there. Checked before
// opening, so a FIFO or device is never opened, and again after, in case it was swapped.
int OpenTrustworthy(const QByteArray& native, const QString& path) {
    struct stat named;
    if (::lstat(native.constData(), &named) != 0) {
        if (errno == ENOENT) {
            return -1;
        }
        throw Failure::fromErrno(errno, path);
    }
    if (!Trustworthy(named)) {
        throw Untrustworthy(path);
    }
    const int descriptor =
        ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return -1;
        }
        throw errno == ELOOP ? Untrustworthy(path) : Failure::fromErrno(errno, path);
    }
    struct stat opened;
    if (::fstat(descriptor, &opened) != 0 || !Trustworthy(opened)) {
        ::close(descriptor);
        throw Untrustworthy(path);
    }
    return descriptor;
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

// Writes the bytes to a new private file beside the path, complete and on disk, and returns
// its name. Its hidden name is unique, so nothing else ever opens it while it is written.
QByteArray WritePrivateCopy(const QByteArray& bytes, const QByteArray& native,
                            const QString& path) {
    const qsizetype slash = native.lastIndexOf('/');
    QByteArray copy = native.left(slash + 1) + '.' + native.mid(slash + 1) + ".XXXXXX";
    const int descriptor = ::mkostemp(copy.data(), O_CLOEXEC);
    if (descriptor < 0) {
        throw Failure::fromErrno(errno, path);
    }
    try {
        if (::fchmod(descriptor, 0700) != 0) {
            throw Failure::fromErrno(errno, path);
        }
        WriteAll(descriptor, bytes, path);
        if (::fsync(descriptor) != 0) {
            throw Failure::fromErrno(errno, path);
        }
    } catch (...) {
        ::close(descriptor);
        ::unlink(copy.constData());
        throw;
    }
    // Closed before it can be run: a file still open for writing cannot be executed.
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(copy.constData());
        throw Failure::fromErrno(error, path);
    }
    return copy;
}

// Puts the complete copy at the path unless something is there already (link() never
// replaces), locked before it appears there. Returns the locked descriptor, or -1 when another
// run was first; the copy's own name is removed either way.
int Publish(const QByteArray& copy, const QByteArray& native, const QString& path) {
    const int descriptor = ::open(copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 || ::flock(descriptor, LOCK_SH) != 0) {
        const int error = errno;
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        ::unlink(copy.constData());
        throw Failure::fromErrno(error, path);
    }
    const bool placed = ::link(copy.constData(), native.constData()) == 0;
    const int error = errno;
    ::unlink(copy.constData());
    if (placed) {
        return descriptor;
    }
    ::close(descriptor);
    if (error == EEXIST) {
        return -1;
    }
    throw Failure::fromErrno(error, path);
}

}  // namespace

ConverterHold::ConverterHold(int descriptor, QString path)
    : m_descriptor(descriptor), m_path(std::move(path)) {}

ConverterHold::~ConverterHold() {
    release();
}

ConverterHold::ConverterHold(ConverterHold&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path)) {}

ConverterHold& ConverterHold::operator=(ConverterHold&& other) noexcept {
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void ConverterHold::release() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

void ConverterHold::DeleteIfUnused() {
    YieldToWindow();
    if (!holds()) {
        return;
    }
    // The exclusive lock is granted only when no other run holds the file. Runs unlink only
    // under it and create only with link(), which fails while the name exists, so the name
    // cannot change between the check and the unlink.
    const QByteArray native = QFile::encodeName(m_path);
    if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0 &&
        PathNamesDescriptor(native, m_descriptor)) {
        ::unlink(native.constData());
    }
    release();
}

ConverterHold WriteFileIfMissing(const QByteArray& bytes, const QString& path) {
    YieldToWindow();
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        int descriptor = OpenTrustworthy(native, path);
        if (descriptor < 0) {
            descriptor = Publish(WritePrivateCopy(bytes, native, path), native, path);
            if (descriptor >= 0) {
                return ConverterHold(descriptor, path);
            }
            continue;  // another run put its complete converter there first: use that one
        }
        // A file that a finishing run is deleting is either still locked by it or, once
        // locked here, no longer the one at the path; look again in both cases.
        if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0 &&
            PathNamesDescriptor(native, descriptor)) {
            return ConverterHold(descriptor, path);
        }
        ::close(descriptor);
        std::this_thread::sleep_for(kLockPause);
    }
    throw Failure(
        Failure::DeviceError,
        QStringLiteral("%1 is kept locked by another program; try again later.").arg(path));
}

namespace {

#ifdef MFD_EXEC
constexpr unsigned kMemoryFileExecutable = MFD_EXEC;
#else
constexpr unsigned kMemoryFileExecutable = 0x0010U;
#endif

}  // namespace

MemoryCopy::~MemoryCopy() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

QString MemoryCopy::copy(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    // Close-on-exec: the kernel has the program by its path before the descriptor closes.
    // Asked to be executable: systems that deny running memory files by default (a kernel
    // setting from 6.3 on) allow it for one made so. Older kernels know no such flag.
    int memory = ::memfd_create("nconvert", MFD_CLOEXEC | kMemoryFileExecutable);
    if (memory < 0 && errno == EINVAL) {
        memory = ::memfd_create("nconvert", MFD_CLOEXEC);
    }
    if (memory < 0) {
        return {};
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t now =
            ::write(memory, bytes.constData() + written, size_t(bytes.size() - written));
        if (now <= 0) {
            ::close(memory);
            return {};
        }
        written += now;
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
    m_descriptor = memory;
    // This process's own number, not "self": the path is read by the converter's process.
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(memory);
}

QString RunnablePath(const QString& path, MemoryCopy& memoryCopy) {
    if (::access(QFile::encodeName(path).constData(), X_OK) == 0) {
        return path;
    }
    return memoryCopy.copy(path);
}

}  // namespace provisioning
