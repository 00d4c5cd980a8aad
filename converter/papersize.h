#pragma once

#include <string>

#include "documentheader.h"

namespace nconvert {

// A page's width and height in points.
struct PageSize {
    int width = 595;
    int height = 842;
};

// The size of a named paper ("a4", "Letter", "11x17"); false for a name it does not know.
bool PaperNamed(const std::string& name, PageSize& size);

// The page a document that sets no size of its own gets: the size its header names
// (%%DocumentMedia, else %%DocumentPaperSizes), else the user's paper as the interpreter and
// the print system read it (the PAPERSIZE variable, else the file PAPERCONF names, else
// /etc/papersize), else A4.
PageSize DefaultPageSize(const DocumentHeader& header);

}  // namespace nconvert
