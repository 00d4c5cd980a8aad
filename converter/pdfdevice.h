#pragma once

#include <string>

#include "papersize.h"

namespace nconvert {

// The interpreter is started with a device that writes no file (the bounding-box device), so
// that a started interpreter can be copied for every conversion without its copies sharing an
// open PDF or the PDF writer's temporary files. Each copy then chooses the PDF writer itself,
// doing what start-up does when the PDF writer is named on the command line, so that a copy
// converts exactly as a fresh interpreter started for that one file would.

// Run once, right after start-up: what start-up does only for the PDF writer and that needs no
// open device, the table that tells the text of characters from their glyph names.
extern const char kStartupCompletionProgram[];

// Run in each copy before the document: makes the PDF writer, writing to outputFile (a plain
// name), the device of every graphics state the document can return to. An EPS figure keeps
// its pages as drawn; other documents get pages whose text runs sideways turned upright.
// A document that sets no page size gets pageSize.
std::string PdfDeviceProgram(const std::string& outputFile, bool encapsulated,
                             const PageSize& pageSize);

}  // namespace nconvert
