#include "descriptorio.h"

#include <unistd.h>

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

}  // namespace nconvert
