#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A file system of the test's own (faultyfs) mounted over a folder of the real disk, for the
// faults users meet on network disks and USB sticks: reads that fail or never return, names
// that differ in case only, characters FAT refuses. Needs /dev/fuse and the right to mount,
// which tests running as root have; usable() says whether it came up.
class FaultyDisk {
public:
    explicit FaultyDisk(bool ignoreCase = false);
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    bool usable() const { return m_mounted; }
    // A path on the mounted disk, and the same file in the folder behind it.
    QString path(const QString& relative) const { return m_mountPoint.filePath(relative); }
    QString backingPath(const QString& relative) const { return m_backing.filePath(relative); }
    // The disk goes away at once, as a network disk whose server died: whatever uses it gets
    // an error from now on.
    void vanish();

private:
    QTemporaryDir m_backing;
    QTemporaryDir m_mountPoint;
    QProcess m_process;
    bool m_mounted = false;
};

// Mounts a tmpfs of the given size over folder (root only), read-only when asked; false when it
// cannot.
bool MountSmallTmpfs(const QString& folder, int kilobytes, bool readOnly = false);
// Mounts a tmpfs over folder from which no program may run (root only); false when it cannot.
bool MountNoExecTmpfs(const QString& folder);
void Unmount(const QString& folder);

}  // namespace testsupport
