#pragma once

#include <QString>

inline constexpr char kProductTitle[] = "Brindlewick";

// The title shortened word by word, from the end, while it is longer than 40 characters.
QString DeriveApplicationTitle(const QString& productTitle);

// The caption of every message box and prompt that names none of its own.
const QString& ApplicationTitle();
void SetApplicationTitle(const QString& title);
