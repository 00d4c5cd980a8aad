// The converter the tests use, never installed: every wall can be taken down through the
// environment, and a system call the filter refuses kills the conversion so that no call the
// conversion needs goes unnoticed.
#include <cstdlib>
#include <cstring>

#include "buildswitches.h"

namespace nconvert {

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

BuildSwitches ReadSwitches() {
    BuildSwitches switches;
    switches.interpreterChecksFiles = !IsSet("NCONVERT_TESTING_NO_SAFER");
    switches.confine = !IsSet("NCONVERT_TESTING_UNCONFINED");
    if (const char* cap = std::getenv("NCONVERT_TESTING_LANDLOCK_ABI")) {
        switches.landlockAbiCap = std::atoi(cap);
    }
    switches.refusedCall = IsSet("NCONVERT_TESTING_REFUSED_CALLS_FAIL") ? RefusedCallAction::Fail
                                                                        : RefusedCallAction::Kill;
    // The slow ways, so that a test can show the fast ones give the same PDFs.
    switches.quickEnd = !IsSet("NCONVERT_TESTING_FULL_END");
    switches.warmColours = !IsSet("NCONVERT_TESTING_COLD_COLOURS");
    return switches;
}

}  // namespace

const BuildSwitches& CurrentBuildSwitches() {
    static const BuildSwitches switches = ReadSwitches();
    return switches;
}

}  // namespace nconvert
