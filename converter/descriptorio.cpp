/*
 * Descriptor helpers for the converter: a write loop that goes on after EINTR, a list of the open
 * descriptors read from /proc/self/fd, and a sweep that points the standard streams at /dev/null
 * and closes every descriptor not kept.
 */
#include "descriptorio.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <cerrno>

namespace nconvert {

void WriteAll(int descriptor, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += size_t(written);
    }
}

std::vector<int> OpenDescriptors() {
    std::vector<int> descriptors;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return descriptors;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const int descriptor = std::atoi(entry->d_name);
        // The descriptor that opendir holds for the listing is skipped, because closedir closes
        // it. The "." and ".." entries parse to 0 through atoi and fall under the cutoff.
        if (descriptor > STDERR_FILENO && descriptor != ::dirfd(folder)) {
            descriptors.push_back(descriptor);
        }
    }
    ::closedir(folder);
    return descriptors;
}

bool KeepOnlyDescriptors(const std::vector<int>& keep, bool keepErrors) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDOUT_FILENO) < 0 ||
        (!keepErrors && ::dup2(nothing, STDERR_FILENO) < 0)) {
        return false;
    }
    // Every range between two kept descriptors is closed whole, without asking /proc what is
    // open.
    std::vector<int> kept(keep);
    std::sort(kept.begin(), kept.end());
    unsigned first = STDERR_FILENO + 1;
    for (const int descriptor : kept) {
        if (descriptor >= int(first)) {
            // Example: keeping {5, 9} closes 3 to 4, then 6 to 8, and leaves first at 10 for the
            // final sweep. Duplicates and values at or below 2 fail the check above and are
            // skipped.
            if (descriptor > int(first) && ::close_range(first, unsigned(descriptor) - 1, 0) != 0) {
                return false;
            }
            first = unsigned(descriptor) + 1;
        }
    }
    return ::close_range(first, ~0U, 0) == 0;
}

}  // namespace nconvert
