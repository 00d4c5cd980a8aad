#pragma once

#include <string>

#include "reasons.h"

namespace nconvert {

// Set to 1, a conversion that cannot be walled off by the kernel (no Landlock) is refused
// rather than run behind the system call filter alone.
inline constexpr char kRequireConfinementVariable[] = "NCONVERT_REQUIRE_CONFINEMENT";

// What one conversion may reach.
struct ConfinementPlan {
    int inputDescriptor = -1;
    // The partial PDF, open.
    int outputDescriptor = -1;
    std::string temporaryFolder;
};

// Walls this process off before it runs a document: from here on it reads only the input, the
// interpreter's resources and the fonts, writes only the partial PDF and its own temporary
// folder, and makes only the system calls a conversion needs (no network, no programs, no new
// processes, no other process). Binds this thread only, so the process must have no other.
// Where the kernel has no Landlock, only the system call filter applies. Returns the reason
// the conversion must not go on, else an empty string.
Reason ConfineConversion(const ConfinementPlan& plan);

}  // namespace nconvert
