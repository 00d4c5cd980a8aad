#pragma once

#include "syscallfilter.h"

namespace nconvert {

// What sets the converter the tests use apart from the shipped one. That build reads these
// from environment variables of its own, so that a test can take a wall down and show that
// an attack then succeeds; the shipped converter has no way to change them.
struct BuildSwitches {
    // The interpreter's own file checks (-dSAFER).
    bool interpreterChecksFiles = true;
    // Each conversion is confined (Landlock and the system call filter).
    bool confine = true;
    // The highest Landlock ABI used, 0 for none at all; -1 for whatever the kernel offers.
    int landlockAbiCap = -1;
    RefusedCallAction refusedCall = RefusedCallAction::Fail;
    // A conversion in a process that ends after it finishes its PDF by closing the PDF writer
    // alone, rather than taking the whole interpreter down (interpreter.h).
    bool quickEnd = true;
    // The engine prepares the colour conversions documents need before it copies itself.
    bool warmColours = true;
};

const BuildSwitches& CurrentBuildSwitches();

}  // namespace nconvert
