#pragma once

#include <QString>

// Text helpers over path strings. Each takes the separator so the same code serves the
// backslash paths the behaviour was first described with and the slash paths of Linux.
namespace paths {

inline constexpr QChar kSeparator = u'/';

// Text after the last separator; the whole text when there is none.
QString FileNameOf(const QString& path, QChar separator = kSeparator);

// The name without its last ".extension"; a leading dot (".ps") is a name, not an extension.
QString NameWithoutExtension(const QString& name);

// Text up to and including the last separator; empty when there is none.
QString FolderOf(const QString& path, QChar separator = kSeparator);

// Halves every run of doubled separators in one pass; a leading run becomes exactly two,
// which keeps a network prefix ("\\server") intact. With "/" a single leading slash is the
// root and stays single.
QString NormalizeBackslashes(const QString& path, QChar separator = kSeparator);

// The folder and the name with one separator between them, also when the folder is the root
// and so already ends in one.
QString JoinPath(const QString& folder, const QString& name, QChar separator = kSeparator);

}  // namespace paths
