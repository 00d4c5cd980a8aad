#pragma once

#include <string>

namespace nconvert {

// What the comments at the top of a PostScript file say about the document.
struct DocumentHeader {
    // An EPS figure ("%!PS-Adobe-3.0 EPSF-3.0", or the binary EPS header).
    bool encapsulated = false;
    // The page count of the header's first "%%Pages: N" in a file that follows the comment
    // conventions ("%!PS-Adobe-"); -1 when it states none or defers it with "(atend)".
    int statedPages = -1;
    // The paper the header names for the document: the first medium of "%%DocumentMedia:"
    // (name, width and height in points), else the first name of "%%DocumentPaperSizes:".
    // 0 and empty when it names none.
    int mediaWidth = 0;
    int mediaHeight = 0;
    std::string paperName;
    // "%%DocumentProcessColors:" names cyan, magenta or yellow, or "%%CMYKCustomColor:" is
    // there: the document says it paints in CMYK, as print figures do.
    bool paintsInCmyk = false;
};

// Reads the header comments of the file open at descriptor, without moving its offset.
DocumentHeader ReadDocumentHeader(int descriptor);

}  // namespace nconvert
