#include "confinement.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "buildswitches.h"
#include "landlock.h"
#include "processstatus.h"
#include "reasons.h"
#include "syscallfilter.h"

namespace nconvert {

namespace {

// A folder named by an XDG variable, else the given one below the home folder; empty when
// neither can be told.
std::string UserFolder(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/" + belowHome : "";
}

// What the interpreter reads while it converts: the system's programs' data (its resources,
// the fonts, the colour profiles), the font settings and caches, the paper size and the time
// zone; the user's own fonts and font settings.
std::vector<std::string> ReadOnlyPlaces() {
    std::vector<std::string> places = {
        "/usr",
        "/etc/fonts",
        "/etc/papersize",
        "/etc/localtime",
        "/etc/ld.so.cache",
        "/var/lib/ghostscript",
        "/var/cache/fontconfig",
    };
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        places.push_back(std::string(home) + "/.fonts");
    }
    const std::pair<std::string, const char*> userPlaces[] = {
        {UserFolder("XDG_DATA_HOME", ".local/share"), "/fonts"},
        {UserFolder("XDG_CACHE_HOME", ".cache"), "/fontconfig"},
        {UserFolder("XDG_CONFIG_HOME", ".config"), "/fontconfig"},
    };
    for (const auto& [base, below] : userPlaces) {
        if (!base.empty()) {
            places.push_back(base + below);
        }
    }
    return places;
}

bool ConfinementRequired() {
    const char* value = std::getenv(kRequireConfinementVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

int UsableLandlockAbi() {
    const int cap = CurrentBuildSwitches().landlockAbiCap;
    const int abi = LandlockAbi();
    return cap >= 0 ? std::min(abi, cap) : abi;
}

std::string RestrictFiles(const ConfinementPlan& plan, int abi) {
    return RestrictFileAccess(
        {ReadOnlyPlaces(), plan.inputDescriptor, plan.outputDescriptor, plan.temporaryFolder}, abi);
}

Reason CannotConfine(const std::string& why) {
    return {ReasonKind::WallsFailed, "cannot confine the conversion: " + why, {}};
}

}  // namespace

Reason ConfineConversion(const ConfinementPlan& plan) {
    const BuildSwitches& switches = CurrentBuildSwitches();
    if (!switches.confine) {
        return {};
    }
    // Landlock and the filter bind the calling thread only; another one would stay free.
    if (const unsigned long threads = ProcessStatusNumber("Threads"); threads != 1) {
        return CannotConfine(threads == 0 ? std::string("cannot tell its threads")
                                          : "it runs " + std::to_string(threads) + " threads");
    }
    const int abi = UsableLandlockAbi();
    if (abi == 0 && ConfinementRequired()) {
        return {ReasonKind::WallsUnavailable,
                std::string("this system cannot wall the conversion off from other files "
                            "(no Landlock), and ") +
                    kRequireConfinementVariable + "=1 forbids converting without it",
                {}};
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return CannotConfine(SystemErrorText(errno));
    }
    std::string reason = abi > 0 ? RestrictFiles(plan, abi) : std::string();
    if (reason.empty()) {
        reason = RestrictSystemCalls(switches.refusedCall);
    }
    return reason.empty() ? Reason{} : CannotConfine(reason);
}

}  // namespace nconvert
