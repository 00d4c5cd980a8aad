#pragma once

#include <string>
#include <vector>

namespace nconvert {

// Writes all of text to descriptor, going on after interruptions; stops at the first error
// (a reader that has gone), which the caller learns of in its own way.
void WriteAll(int descriptor, const std::string& text);

// The descriptors this process has open now, standard input, output and error aside.
std::vector<int> OpenDescriptors();

// Closes every descriptor but those in keep, and points standard input and output (and the
// error output unless keepErrors) at /dev/null: whatever runs next can reach no pipe, socket
// or file of the caller's.
// False when that could not be done.
bool KeepOnlyDescriptors(const std::vector<int>& keep, bool keepErrors);

}  // namespace nconvert
