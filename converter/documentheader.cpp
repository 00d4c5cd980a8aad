#include "documentheader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fileread.h"
#include "textline.h"

namespace nconvert {

namespace {

// Header comments come first and are short; a header longer than this is not looked at further.
constexpr off_t kHeaderBytes = 64 * 1024;
// A binary EPS file starts with these bytes, then the offset of its PostScript part.
constexpr unsigned char kBinaryEpsMagic[] = {0xC5, 0xD0, 0xD3, 0xC6};

// The next line of text from at, which it moves past the line's end (CR, LF or CR LF).
std::string NextLine(const std::string& text, size_t& at) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    std::string line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '\r') {
        ++at;
    }
    if (at < text.size() && text[at] == '\n') {
        ++at;
    }
    return line;
}

// Header comments are lines of "%" and a visible character; any other line ends them.
bool IsHeaderComment(const std::string& line) {
    return line.size() >= 2 && line[0] == '%' && std::isgraph(static_cast<unsigned char>(line[1]));
}

// "%%Pages: 3" gives 3; "(atend)", a missing or a malformed number give -1. The older form
// "%%Pages: 3 1" adds the page order after the count.
int PageCountOf(const std::string& line) {
    size_t at = std::char_traits<char>::length("%%Pages:");
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    long count = 0;
    size_t digits = 0;
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at, ++digits) {
        count = count * 10 + (line[at] - '0');
        if (count > 1000000) {
            return -1;
        }
    }
    const bool ends = at == line.size() || line[at] == ' ' || line[at] == '\t';
    return digits > 0 && ends ? int(count) : -1;
}

// "%%DocumentMedia: Plain 612 792 0 () ()": the first medium's width and height, when both
// are whole sizes a page can have.
void ReadMedium(const std::string& line, DocumentHeader& header) {
    std::istringstream words(line.substr(std::strlen("%%DocumentMedia:")));
    std::string name;
    double width = 0, height = 0;
    if (words >> name >> width >> height && width >= 1 && height >= 1 && width < 100000 &&
        height < 100000) {
        header.mediaWidth = int(width + 0.5);
        header.mediaHeight = int(height + 0.5);
    }
}

// "%%DocumentProcessColors: Cyan Magenta Yellow Black" names the inks the document uses; black
// alone is gray.
bool NamesCmykInk(const std::string& line) {
    std::istringstream words(line.substr(std::strlen("%%DocumentProcessColors:")));
    std::string ink;
    while (words >> ink) {
        if (ink == "Cyan" || ink == "Magenta" || ink == "Yellow") {
            return true;
        }
    }
    return false;
}

DocumentHeader ParseHeader(const std::string& text) {
    DocumentHeader header;
    size_t at = 0;
    const std::string firstLine = NextLine(text, at);
    if (!StartsWith(firstLine, "%!PS-Adobe-")) {
        return header;
    }
    header.encapsulated = firstLine.find(" EPSF-") != std::string::npos;
    bool pagesSeen = false;
    while (at < text.size()) {
        const std::string line = NextLine(text, at);
        if (!IsHeaderComment(line) || StartsWith(line, "%%EndComments")) {
            break;
        }
        if (StartsWith(line, "%%Pages:") && !pagesSeen) {
            pagesSeen = true;
            header.statedPages = PageCountOf(line);
        } else if (StartsWith(line, "%%DocumentMedia:") && header.mediaWidth == 0) {
            ReadMedium(line, header);
        } else if (StartsWith(line, "%%DocumentProcessColors:")) {
            header.paintsInCmyk = header.paintsInCmyk || NamesCmykInk(line);
        } else if (StartsWith(line, "%%CMYKCustomColor:")) {
            header.paintsInCmyk = true;
        } else if (StartsWith(line, "%%DocumentPaperSizes:") && header.paperName.empty()) {
            std::istringstream words(line.substr(std::strlen("%%DocumentPaperSizes:")));
            words >> header.paperName;
        }
    }
    return header;
}

uint32_t LittleEndianAt(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

}  // namespace

DocumentHeader ReadDocumentHeader(int descriptor) {
    const std::string start = ReadAt(descriptor, 0, kHeaderBytes);
    if (start.size() < 12 ||
        start.compare(0, 4, reinterpret_cast<const char*>(kBinaryEpsMagic), 4) != 0) {
        return ParseHeader(start);
    }
    // A binary EPS file: the PostScript part starts where the binary header says.
    DocumentHeader header =
        ParseHeader(ReadAt(descriptor, off_t(LittleEndianAt(start, 4)), kHeaderBytes));
    header.encapsulated = true;
    return header;
}

}  // namespace nconvert
