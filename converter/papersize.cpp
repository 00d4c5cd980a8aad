/*
 * Works out the page size, in points, for a document that sets none. It tries the header's media
 * size first, then a paper name in the header, then the user's configured paper, and falls back to
 * A4. Paper names are looked up without regard to case in one fixed table.
 */
#include "papersize.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>

#include "textline.h"

namespace nconvert {

namespace {

struct NamedPaper {
    const char* name;
    PageSize size;
};

// The papers people set up and headers name, in points.
constexpr NamedPaper kPapers[] = {
    {"a3", {842, 1191}},    {"a4", {595, 842}},        {"a5", {420, 595}},
    {"a6", {297, 420}},     {"b5", {499, 709}},        {"letter", {612, 792}},
    {"legal", {612, 1008}}, {"executive", {522, 756}}, {"tabloid", {792, 1224}},
    {"11x17", {792, 1224}}, {"ledger", {1224, 792}},   {"statement", {396, 612}},
};

// The first line of a paper file that is neither empty nor a comment.
std::string PaperInFile(const char* path) {
    // A file that cannot be opened reads as no lines and yields an empty name, which no paper
    // matches.
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        line = Trimmed(line);
        if (!line.empty() && line[0] != '#') {
            return line;
        }
    }
    return {};
}

bool UsersPaper(PageSize& size) {
    // An unknown PAPERSIZE name does not end the search; the file is tried next, and an empty
    // PAPERCONF counts as unset.
    if (const char* variable = std::getenv("PAPERSIZE"); variable && PaperNamed(variable, size)) {
        return true;
    }
    const char* file = std::getenv("PAPERCONF");
    return PaperNamed(PaperInFile(file && *file ? file : "/etc/papersize"), size);
}

}  // namespace

bool PaperNamed(const std::string& name, PageSize& size) {
    for (const NamedPaper& paper : kPapers) {
        // Case is ignored, so "Letter" finds "letter"; size is written only on a match.
        if (::strcasecmp(paper.name, name.c_str()) == 0) {
            size = paper.size;
            return true;
        }
    }
    return false;
}

PageSize DefaultPageSize(const DocumentHeader& header) {
    PageSize size;
    // Both media dimensions must be positive; a header giving only one falls through to the paper
    // names.
    if (header.mediaWidth > 0 && header.mediaHeight > 0) {
        return {header.mediaWidth, header.mediaHeight};
    }
    if (PaperNamed(header.paperName, size) || UsersPaper(size)) {
        return size;
    }
    // PageSize's defaults, 595 by 842.
    return PageSize{};
}

}  // namespace nconvert
