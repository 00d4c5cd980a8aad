/*
 * Derives file-attribute bits from lstat and stat. The path's own kind gives the link bit; the
 * followed target gives the read-only, folder and regular-file bits; a leading dot gives hidden;
 * and folders on pseudo file systems also get system and hidden. FileSystemKinds answers the
 * pseudo question per device, caching each device's answer and reading the mount table only when
 * first needed, so one instance can serve a whole walk while Of pays for a fresh one on each call.
 */
#include "shell/attributes.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <QFile>

#include "shell/fileinfo.h"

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

// The file system type of every mount, by device, from the process's mount table.
QHash<dev_t, QByteArray> ReadMountTypes() {
    QHash<dev_t, QByteArray> types;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) {
        return types;
    }
    // A line: id parent major:minor root mount-point options [optional fields] - type ...
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        // A line without the "-" separator, or with nothing after it, carries no type and is
        // skipped, as is the empty text after the final newline.
        if (fields.size() < 3 || separator < 0 || separator + 1 >= fields.size()) {
            continue;
        }
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() == 2) {
            // A line whose third field is "98:0" and whose field after the "-" is "ext3" maps
            // device makedev(98, 0) to "ext3".
            types.insert(makedev(numbers[0].toUInt(), numbers[1].toUInt()), fields[separator + 1]);
        }
    }
    return types;
}

QString BaseName(const QString& path) {
    QStringView view(path);
    // Trailing slashes go first, so "/a/.b/" still names ".b"; the root "/" keeps its slash and
    // yields empty text, so it is never hidden.
    while (view.size() > 1 && view.endsWith(u'/')) {
        view.chop(1);
    }
    return view.mid(view.lastIndexOf(u'/') + 1).toString();
}

}  // namespace

bool FileSystemKinds::isPseudo(const QByteArray& path, dev_t device) {
    const auto known = m_pseudoByDevice.constFind(device);
    if (known != m_pseudoByDevice.constEnd()) {
        return known.value();
    }
    struct statfs info;
    if (::statfs(path.constData(), &info) != 0) {
        // A failed statfs answers false and is not cached, so the same device is asked again the
        // next time.
        return false;
    }
    const auto type = static_cast<unsigned long>(info.f_type);
    // The device file system reports the type number of an ordinary tmpfs (or ramfs); only
    // the mount table tells them apart.
    const bool pseudo =
        IsPseudoFileSystemType(type) ||
        ((type == TMPFS_MAGIC || type == RAMFS_MAGIC) && isDeviceFileSystem(device));
    m_pseudoByDevice.insert(device, pseudo);
    return pseudo;
}

bool FileSystemKinds::isDeviceFileSystem(dev_t device) {
    if (!m_mountTypes) {
        // An unreadable mount table is cached as empty, after which no device counts as devtmpfs
        // for this object.
        m_mountTypes = ReadMountTypes();
    }
    return m_mountTypes->value(device) == "devtmpfs";
}

std::optional<Info> Query(const QString& path, FileSystemKinds& kinds) {
    const std::optional<QByteArray> checked = files::NativePath(path);
    struct stat link;
    struct stat target;
    if (!checked || ::lstat(checked->constData(), &link) != 0) {
        return std::nullopt;
    }
    const QByteArray& native = *checked;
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
        if (kinds.isPseudo(native, target.st_dev)) {
            bits |= System | Hidden;
        }
    }
    return Info{bits, {target.st_dev, target.st_ino}};
}

std::optional<int> Of(const QString& path) {
    FileSystemKinds kinds;
    const std::optional<Info> info = Query(path, kinds);
    return info ? std::optional<int>(info->bits) : std::nullopt;
}

}  // namespace attributes
