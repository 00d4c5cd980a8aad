#pragma once

#include <QString>

// The converter says why a file failed in its own terms ("/syntaxerror in --token--",
// "cannot write into /out: Permission denied"). These are the same reasons in words a user
// understands without knowing PostScript or the system's error names. A reason the table does
// not know is returned as it is.
QString PlainReason(const QString& converterReason);
