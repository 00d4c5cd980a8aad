#pragma once

#include <functional>
#include <string>
#include <vector>

#include "papersize.h"
#include "reasons.h"

namespace nconvert {

struct InterpreterRun {
    // Empty on success, otherwise the interpreter's error, in one line.
    Reason failure;
    // The program ran out of memory (the interpreter's VMerror).
    bool outOfMemory = false;
    // It failed while its temporary folder was full.
    bool temporaryFolderFull = false;
    // Pages the program output (showpage, copypage); -1 when the interpreter could not tell.
    int pageCount = -1;
    // What the interpreter warned about, in plain words.
    std::vector<std::string> warnings;
};

struct InterpreterSettings {
    // The interpreter allocates at most this much; past it the program fails with a VMerror.
    long memoryMegabytes = 0;
    // The input is an EPS figure.
    bool encapsulated = false;
    // The page a document that sets no size gets.
    PageSize pageSize;
    // Run once the interpreter is ready and before anything of the document or its device
    // runs; a reason it returns fails the conversion before it starts.
    std::function<Reason()> beforeDocument;
    // The process ends right after the conversion, so the interpreter may be left as it is
    // once the PDF is complete.
    bool processEndsNext = false;
};

// Starts the PostScript interpreter in this process, ready for a conversion, allowed to use
// temporaryFolder for its own files. A process forked after this converts in its copy of the
// started interpreter, without starting one of its own. False when it cannot start.
bool StartInterpreter(long memoryMegabytes, const std::string& temporaryFolder);

enum class ColourFamily { GrayAndRgb, Cmyk };

// Has the interpreter StartInterpreter started build the colour transforms that documents
// painting in the family's colours need, so that the processes forked after this find them
// ready instead of each building its own. What a document converts to stays the same. False
// when nothing was prepared.
bool WarmColourTransforms(ColourFamily family);

// Ends the interpreter StartInterpreter started, if it is still there.
void StopInterpreter();

// The descriptors the interpreter StartInterpreter started holds open (its copies need them).
const std::vector<int>& StartedInterpreterDescriptors();

// Writes every page of inputFile into one PDF at outputFile, every font embedded, in the
// interpreter this process started or inherited if it has the same memory limit, else in one
// started now with the temporary folder TMPDIR names. Either way that interpreter converts one
// file, and is ended after, unless the process ends next (processEndsNext). The output name may
// not look like an option ("-", "@").
InterpreterRun RunInterpreter(const std::string& inputFile, const std::string& outputFile,
                              const InterpreterSettings& settings);

// Whether any page of the PDF at pdfFile bears a visible mark.
bool PdfHasMarks(const std::string& pdfFile);

// Doubles every "%" so the interpreter takes the name literally, not as a page pattern.
std::string EscapeOutputName(const std::string& path);

}  // namespace nconvert
