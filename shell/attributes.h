#pragma once

#include <QString>
#include <optional>

// File attribute bits as the folder scan tests them, derived from what Linux reports.
namespace attributes {

enum Bit : int {
    ReadOnly = 1,         // a file the owner may not write
    Hidden = 2,           // the name begins with "."; also every system folder
    System = 4,           // a folder on a pseudo file system (/proc, /sys, ...)
    Directory = 16,       // after following a link
    Archive = 32,         // a regular file
    ReparsePoint = 1024,  // the path itself is a symbolic link
};

// The attributes of a path, or nothing when it cannot be queried.
std::optional<int> Of(const QString& path);

}  // namespace attributes
