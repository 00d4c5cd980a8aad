/*
 * Reads a span of a file with pread, so the descriptor's own offset stays put, looping until the
 * span is filled.
 */
#include "fileread.h"

#include <unistd.h>

#include <cerrno>

namespace nconvert {

std::string ReadAt(int descriptor, off_t offset, off_t length) {
    std::string bytes(static_cast<size_t>(length), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(descriptor, &bytes[done], bytes.size() - done, offset + off_t(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file or a read error other than an interruption: the bytes read so far are
        // returned.
        if (got <= 0) {
            break;
        }
        done += size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace nconvert
