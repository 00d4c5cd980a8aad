#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// File attribute bits as the folder scan tests them, derived from what Linux reports.
namespace attributes {

enum Bit : int {
    ReadOnly = 1,         // a file the owner may not write
    Hidden = 2,           // the name begins with "."; also every system folder
    System = 4,           // a folder on a pseudo file system (/proc, /sys, /dev, ...)
    Directory = 16,       // after following a link
    Archive = 32,         // a regular file
    ReparsePoint = 1024,  // the path itself is a symbolic link
};

// Which file a path leads to, links followed: equal for two paths to the same file.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};
inline size_t qHash(const FileIdentity& identity, size_t seed = 0) {
    return qHashMulti(seed, quint64(identity.device), quint64(identity.inode));
}

// Remembers, per device, whether it holds a pseudo file system. Devices are asked once and
// the mount table is read at most once, so a walk pays almost nothing per folder; a walk
// keeps one of these for its whole length and a later walk sees the mounts afresh.
class FileSystemKinds {
public:
    bool isPseudo(const QByteArray& path, dev_t device);

private:
    bool isDeviceFileSystem(dev_t device);

    QHash<dev_t, bool> m_pseudoByDevice;
    std::optional<QHash<dev_t, QByteArray>> m_mountTypes;
};

struct Info {
    int bits;
    FileIdentity identity;
};

// The attributes and identity of a path, or nothing when it cannot be queried.
std::optional<Info> Query(const QString& path, FileSystemKinds& kinds);

// The attributes of a path, or nothing when it cannot be queried.
std::optional<int> Of(const QString& path);

}  // namespace attributes
