#pragma once

#include <string>

namespace nconvert {

// What happens to a system call the conversion has no use for.
enum class RefusedCallAction {
    // It fails with ENOSYS, as on a kernel that lacks it: the C library and the fonts' cache
    // fall back on other ways, and a conversion never dies for a call it could do without.
    Fail,
    // The process is killed, so that a call the conversion does need shows up at once.
    Kill,
};

// Lets this process make only the system calls a conversion needs: reading and writing files
// it may open, memory, time, signals to itself, and ending. Sockets, running programs, new
// processes, tracing, changing file modes, owners or attributes, io_uring and every call not
// listed are refused. Sets no_new_privs. Returns the reason when the filter could not be put
// in force, else an empty string.
std::string RestrictSystemCalls(RefusedCallAction action);

}  // namespace nconvert
