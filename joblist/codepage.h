#pragma once

#include <QChar>

// The single-byte Western code page (Windows-1252) that stored sample lists and folder-name
// checks are defined in. Codes 1..255 each map to one character and back; the five codes the
// code page leaves unassigned map to the control characters of the same number.
namespace codepage {

// The code of a character, or -1 when the code page cannot write it.
int CodeOf(QChar character);
QChar CharacterOf(int code);

}  // namespace codepage
