#pragma once

#include <sys/stat.h>

#include <string>

#include "reasons.h"

namespace nconvert {

// What the disks did while a document converted, told instead of what the interpreter made of
// it: a read that failed looks to the interpreter like a document that ends early, and a full
// temporary folder like a program error.

// InputChanged when the input's size or modification time is not what it was when it was
// opened (a file still being downloaded or written); empty otherwise.
Reason InputChange(int inputDescriptor, const struct stat& atOpening);

// For a failure the interpreter put down to the document: the input read again to its end, so
// that a disk error is named instead. Other reasons are returned as they are.
Reason ExplainDocumentFailure(const Reason& reason, int inputDescriptor);

// Whether the folder takes no more bytes (its disk or the user's quota is full). Asked while the
// interpreter's own files are still there: it removes them as it ends.
bool FolderIsFull(const std::string& folder);

// The reason for a full temporary folder: the one privateTempFolder was made in.
Reason TemporaryFolderFullReason(const std::string& privateTempFolder);

}  // namespace nconvert
