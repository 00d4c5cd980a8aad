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
        if (descriptor > STDERR_FILENO && descriptor != ::dirfd(folder)) {
            descriptors.push_back(descriptor);
        }
    }
    ::closedir(folder);
    return descriptors;
}

void KeepOnlyDescriptors(const std::vector<int>& keep, bool keepErrors) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    if (!keepErrors) {
        ::dup2(nothing, STDERR_FILENO);
    }
    for (const int descriptor : OpenDescriptors()) {
        if (std::find(keep.begin(), keep.end(), descriptor) == keep.end()) {
            ::close(descriptor);
        }
    }
}

}  // namespace nconvert
