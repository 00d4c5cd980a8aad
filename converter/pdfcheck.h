#pragma once

#include <string>

namespace nconvert {

// Makes sure the PDF just written through another descriptor is on disk and whole. Empty when
// it is: it starts with the PDF header, ends with "%%EOF" after "startxref", and the
// cross-reference that names points at every object where its table says. Otherwise the
// reason, naming the cause where the file system tells it (a full disk, a used-up quota): a
// file cut short fails here even when its writer saw no error.
std::string VerifyWrittenPdf(int descriptor);

// The reason for a write failure the interpreter reported (interpreterReason), naming the
// cause instead where the file system tells it.
std::string ExplainWriteFailure(int descriptor, const std::string& interpreterReason);

}  // namespace nconvert
