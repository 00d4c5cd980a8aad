#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// File queries and deletion that turn a failure into a plain result.
namespace files {

// The path as the system takes it; nothing for empty text, or for a path holding NUL, which
// the system would cut there and so name another file.
std::optional<QByteArray> NativePath(const QString& path);

// True when the path can be queried at all (links followed).
bool FileExists(const QString& path);

// True when the path names a folder (links followed); false for anything else or any failure.
bool IsFolder(const QString& path);

// True when both paths exist and name the same file (through links too).
bool IsSameFile(const QString& first, const QString& second);

// Lets pending window events run, then deletes the file, read-only or not. Never reports.
void DeleteFileQuietly(const QString& path);

// Deletes the file even when it is write-protected; throws Failure when it cannot.
void ForceDeleteFile(const QString& path);

}  // namespace files
