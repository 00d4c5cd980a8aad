#pragma once

#include <string>
#include <vector>

namespace nconvert {

// The Landlock ABI the running kernel offers: 0 when it has none (too old, built without it,
// or switched off at boot).
int LandlockAbi();

// Where a conversion may reach on disk. Everything else is out of bounds: no other file may be
// read, written, made, removed or run, and, where the ABI knows them, no TCP port may be bound
// or connected to, no abstract socket outside the process reached and no other process
// signalled.
struct FileAccessRules {
    // Folders and files that may be read (fonts, resources, settings); missing ones are skipped.
    std::vector<std::string> readOnly;
    // The input, by its open descriptor: read only.
    int inputDescriptor = -1;
    // The partial PDF, by a descriptor (O_PATH will do): read, write and truncate.
    int outputDescriptor = -1;
    // The private temporary folder: its files may be made, written, read and removed.
    std::string temporaryFolder;
};

// Restricts this thread, and everything it starts, to the rules, using what ABI abi offers
// (at most what the kernel offers). The caller has set no_new_privs. Returns the reason when
// the rules could not be put in force, else an empty string.
std::string RestrictFileAccess(const FileAccessRules& rules, int abi);

}  // namespace nconvert
