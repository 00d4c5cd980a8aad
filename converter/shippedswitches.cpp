/*
 * Built once, on the first call, by BuildSwitches' default constructor; no environment is read.
 */
#include "buildswitches.h"

namespace nconvert {

const BuildSwitches& CurrentBuildSwitches() {
    static const BuildSwitches shipped;
    return shipped;
}

}  // namespace nconvert
