/*
 * Maps characters to single-byte codes and back: codes below 0x80 and from 0xA0 to 0xFF equal
 * their UTF-16 unit, and codes 0x80 to 0x9F go through a 32-entry table.
 */
#include "joblist/codepage.h"

#include <array>

namespace codepage {

namespace {

// Characters of codes 0x80..0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

int CodeOf(QChar character) {
    const char16_t unit = character.unicode();
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    // A linear search over the table; a character that is in neither range nor the table gives -1.
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return 0x80 + int(i);
        }
    }
    return -1;
}

QChar CharacterOf(int code) {
    if (code >= 0x80 && code <= 0x9F) {
        return QChar(kHighControls[code - 0x80]);
    }
    return QChar(code);
}

}  // namespace codepage
