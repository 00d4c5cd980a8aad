/*
 * Mounts the test's faultyfs helper over a temporary folder, and mounts or unmounts tmpfs folders
 * for tests. It only works when running as root with /dev/fuse readable and writable; otherwise
 * the constructor returns early and usable() stays false. The constructor notes the mount point's
 * device, starts faultyfs, and polls until that device changes or the process ends. The destructor
 * detaches the mount before stopping faultyfs. vanish() kills faultyfs and leaves the mount for
 * the destructor to take away.
 */
#include "tests/faultydisk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

#include "tests/convertertesting.h"

namespace testsupport {

namespace {

// A failed stat yields 0, so a missing path reads as device 0 rather than an error.
dev_t DeviceOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

}  // namespace

FaultyDisk::FaultyDisk(bool ignoreCase) {
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        return;
    }
    // A mount over the folder gives it another device number, which is how the wait below tells
    // that faultyfs is up.
    const dev_t before = DeviceOf(m_mountPoint.path());
    QStringList arguments;
    if (ignoreCase) {
        arguments << "--ignore-case";
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(PROGRAM_DIR "/faultyfs"),
                    arguments << m_backing.path() << m_mountPoint.path());
    // The wait also ends when faultyfs exits early, so a failed start does not wait out
    // kHangLimitMs; the device check after it then leaves m_mounted false.
    m_mounted = m_process.waitForStarted() && convertertesting::WaitFor([&] {
                    return DeviceOf(m_mountPoint.path()) != before ||
                           m_process.state() == QProcess::NotRunning;
                }) &&
                DeviceOf(m_mountPoint.path()) != before;
}

FaultyDisk::~FaultyDisk() {
    // Also after vanish(): a file system whose process died stays mounted until taken away.
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // terminate() lets faultyfs exit on its own; kill() is used only after 5 seconds without
        // an end.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

void FaultyDisk::vanish() {
    m_process.kill();
    m_process.waitForFinished();
}

bool MountSmallTmpfs(const QString& folder, int kilobytes, bool readOnly) {
    // For example, kilobytes 512 gives the option "size=512k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    return ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                       readOnly ? MS_RDONLY : 0, options.constData()) == 0;
}

bool MountNoExecTmpfs(const QString& folder) {
    return ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                       MS_NOEXEC, "size=64m") == 0;
}

// The return value is ignored, so unmounting a folder that holds no mount does nothing visible.
void Unmount(const QString& folder) {
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

}  // namespace testsupport
