#include "warnings.h"

#include <algorithm>
#include <cstring>

#include "textline.h"

namespace nconvert {

namespace {

// Enough for every real document; past it a program that prints its own lines without end
// would only bury the first ones.
constexpr size_t kMaxWarnings = 20;
constexpr size_t kMaxWarningLength = 300;
const char kMoreLeftOut[] = "more warnings were left out";

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Names come from the document; each warning must stay one short line of text.
std::string Sanitised(const std::string& text) {
    std::string clean = text.substr(0, kMaxWarningLength);
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return clean;
}

// "Substituting font Helvetica for ArialMT." names the font used first, then the one asked for.
std::string FromSubstitution(const std::string& line) {
    const size_t nameStart = std::strlen("Substituting font ");
    const size_t separator = line.find(" for ", nameStart);
    if (separator == std::string::npos || line.back() != '.') {
        return {};
    }
    const std::string used = line.substr(nameStart, separator - nameStart);
    const size_t askedStart = separator + 5;
    const std::string asked = line.substr(askedStart, line.size() - 1 - askedStart);
    return "font " + asked + " was not found; " + used + " was used instead";
}

// The interpreter's own warnings, which begin "**** Warning:".
std::string FromInterpreterWarning(const std::string& line) {
    const std::string text = Trimmed(line.substr(line.find(':') + 1));
    if (Contains(text, "TT font lacks required cmap table")) {
        return "an embedded TrueType font has no character map; its characters may come out wrong";
    }
    if (Contains(text, "Invalid TTF cmap mapping")) {
        return "an embedded TrueType font has a damaged character map; some characters may "
               "come out wrong";
    }
    if (Contains(text, "CFF table") || (Contains(text, " overlaps ") && Contains(text, "trunc"))) {
        return "an embedded font is damaged; some characters may come out wrong";
    }
    return text.empty() ? std::string() : "the interpreter warned: " + text;
}

// In plain words, the warning a printed line of the interpreter stands for; empty for its
// progress notes, errors and whatever the document itself printed.
std::string WarningFromInterpreterLine(const std::string& line) {
    const std::string text = Trimmed(line);
    if (StartsWith(text, "Substituting font ")) {
        return FromSubstitution(text);
    }
    if (StartsWith(text, "**** Warning:")) {
        return FromInterpreterWarning(text);
    }
    return {};
}

}  // namespace

void WarningList::Add(const std::string& warning) {
    const std::string text = Sanitised(warning);
    const bool full = items_.size() > kMaxWarnings;
    if (text.empty() || full || std::find(items_.begin(), items_.end(), text) != items_.end()) {
        return;
    }
    items_.push_back(items_.size() == kMaxWarnings ? kMoreLeftOut : text);
}

void WarningList::AddFromInterpreterLine(const std::string& line) {
    Add(WarningFromInterpreterLine(line));
}

bool IsInterpreterNote(const std::string& line) {
    const std::string text = Trimmed(line);
    for (const char* note :
         {"Querying operating system for font files", "Can't find (or can't open) font file",
          "Didn't find this font on the system", "Loading ", "Substituting font ", "****"}) {
        if (StartsWith(text, note)) {
            return true;
        }
    }
    return false;
}

std::string PageCountWarning(int statedPages, int convertedPages) {
    return "the file says it has " + std::to_string(statedPages) +
           (statedPages == 1 ? " page" : " pages") + " but " + std::to_string(convertedPages) +
           (convertedPages == 1 ? " was" : " were") + " converted";
}

}  // namespace nconvert
