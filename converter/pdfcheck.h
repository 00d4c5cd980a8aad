#pragma once

#include <string>

#include "reasons.h"

namespace nconvert {

// Makes sure the PDF just written through another descriptor is on disk and whole. Empty when
// it is: it starts with the PDF header, ends with "%%EOF" after "startxref", and the
// cross-reference that names points at every object where its table says. Otherwise the
// reason, naming the cause where the file system tells it (a full disk, a used-up quota): a
// file cut short fails here even when its writer saw no error.
Reason VerifyWrittenPdf(int descriptor);

// The reason for a write failure the interpreter reported (interpreterReason), naming the
// cause instead where the file system tells it.
Reason ExplainWriteFailure(int descriptor, const Reason& interpreterReason);

}  // namespace nconvert
