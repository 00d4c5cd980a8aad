#include "shell/attributes.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <QFile>
#include <QHash>

namespace attributes {

namespace {

bool IsPseudoFileSystemType(unsigned long type) {
    switch (type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Folders on one device share one file system, so its type is asked once per device.
bool IsPseudoFileSystem(const QByteArray& path, dev_t device) {
    static QHash<dev_t, bool> knownDevices;
    const auto known = knownDevices.constFind(device);
    if (known != knownDevices.constEnd()) {
        return known.value();
    }
    struct statfs info;
    if (::statfs(path.constData(), &info) != 0) {
        return false;
    }
    const bool pseudo = IsPseudoFileSystemType(static_cast<unsigned long>(info.f_type));
    knownDevices.insert(device, pseudo);
    return pseudo;
}

QString BaseName(const QString& path) {
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/')) {
        view.chop(1);
    }
    return view.mid(view.lastIndexOf(u'/') + 1).toString();
}

}  // namespace

std::optional<int> Of(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat link;
    struct stat target;
    if (path.isEmpty() || ::lstat(native.constData(), &link) != 0) {
        return std::nullopt;
    }
    if (!S_ISLNK(link.st_mode)) {
        target = link;
    } else if (::stat(native.constData(), &target) != 0) {
        return std::nullopt;
    }
    int bits = 0;
    if (S_ISLNK(link.st_mode)) {
        bits |= ReparsePoint;
    }
    // A folder's write bit says nothing the scan needs; only files are read-only.
    if (!S_ISDIR(target.st_mode) && (target.st_mode & S_IWUSR) == 0) {
        bits |= ReadOnly;
    }
    if (BaseName(path).startsWith(u'.')) {
        bits |= Hidden;
    }
    if (S_ISREG(target.st_mode)) {
        bits |= Archive;
    }
    if (S_ISDIR(target.st_mode)) {
        bits |= Directory;
        if (IsPseudoFileSystem(native, target.st_dev)) {
            bits |= System | Hidden;
        }
    }
    return bits;
}

}  // namespace attributes
