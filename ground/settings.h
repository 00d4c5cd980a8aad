#pragma once

#include <QString>

// The per-user store of the program's choices: one INI file, one section, text values.
// Every read goes to the file and every write is on disk when it returns.
namespace settings {

inline constexpr char kOrganisation[] = "Quorvane";
inline constexpr char kApplication[] = "Quorvane";
inline constexpr char kSection[] = "Brindlewick";

// The stored text, or the default when the key was never written (empty text is a value).
// Throws Failure when the store cannot be read; a store that is no regular file (a FIFO, a
// folder) is not even opened, since reading one can block for ever.
QString ReadSetting(const QString& key, const QString& defaultValue);
QString ReadSetting(const QString& key, int defaultValue);
QString ReadSetting(const QString& key, bool defaultValue);

// Throws Failure when the store cannot be written (also when it is no regular file).
void WriteSetting(const QString& key, const QString& value);

// "True"/"False" in any letter case, or a number (0 is false). Anything else throws a
// type-mismatch Failure.
bool ToBoolean(const QString& text);

QString StoreFilePath();

// Why the store cannot be read or written, in one sentence naming the file; empty when it can
// (asked of the file system, nothing is written).
QString StoreProblem();
// Whether the store is a regular file or not there yet, so that reading it can end.
bool StoreCanBeRead();

}  // namespace settings

// "Your choices cannot be saved for the next start." and why.
inline QString StoreProblemMessage(const QString& problem) {
    return QStringLiteral("Your choices cannot be saved for the next start.\r\r") + problem;
}

namespace settings {}  // namespace settings
