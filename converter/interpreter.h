#pragma once

#include <string>

namespace nconvert {

struct InterpreterRun {
    // Empty on success, otherwise one line naming the interpreter's error.
    std::string failure;
    // The program ran out of memory (the interpreter's VMerror).
    bool outOfMemory = false;
    // Pages the program output (showpage, copypage); -1 when the interpreter could not tell.
    int pageCount = -1;
};

// Runs the PostScript interpreter once, writing every page of inputFile into one PDF at
// outputFile. Neither name may look like an option ("-", "@"). The interpreter allocates at
// most memoryMegabytes; past that the program fails with a VMerror.
InterpreterRun RunInterpreter(const std::string& inputFile, const std::string& outputFile,
                              long memoryMegabytes);

// Whether any page of the PDF at pdfFile bears a visible mark.
bool PdfHasMarks(const std::string& pdfFile);

// Doubles every "%" so the interpreter takes the name literally, not as a page pattern.
std::string EscapeOutputName(const std::string& path);

}  // namespace nconvert
