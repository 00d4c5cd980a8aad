#pragma once

#include <string>

namespace nconvert {

// Runs the PostScript interpreter once, writing every page of the input into one PDF at
// outputFile. Both paths must be absolute. Returns an empty string on success, otherwise one
// line naming the interpreter's error.
std::string RunInterpreter(const std::string& inputFile, const std::string& outputFile);

// Doubles every "%" so the interpreter takes the name literally, not as a page pattern.
std::string EscapeOutputName(const std::string& path);

}  // namespace nconvert
