#pragma once

#include <QString>

// The per-user store of the program's choices: one INI file, one section, text values.
// Every read goes to the file and every write is on disk when it returns.
namespace settings {

inline constexpr char kOrganisation[] = "Quorvane";
inline constexpr char kApplication[] = "Quorvane";
inline constexpr char kSection[] = "Brindlewick";

// The stored text, or the default when the key was never written (empty text is a value).
QString ReadSetting(const QString& key, const QString& defaultValue);
QString ReadSetting(const QString& key, int defaultValue);
QString ReadSetting(const QString& key, bool defaultValue);

// Throws Failure when the store cannot be written.
void WriteSetting(const QString& key, const QString& value);

// "True"/"False" in any letter case, or a number (0 is false). Anything else throws a
// type-mismatch Failure.
bool ToBoolean(const QString& text);

QString StoreFilePath();

}  // namespace settings
