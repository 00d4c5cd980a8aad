#include "inputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "reasons.h"

namespace nconvert {

namespace {

const Reason kNotRegular{ReasonKind::InputNotRegular, "is not a regular file", {}};

}  // namespace

InputFile::InputFile(const std::string& path) {
    Open(path);
    // The interpreter turns an empty program into one blank page; that is no conversion.
    if (failure_.empty() && info_.st_size == 0) {
        failure_ = {ReasonKind::InputEmpty, "the file is empty", {}};
    }
}

InputFile::~InputFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void InputFile::Open(const std::string& path) {
    // A FIFO or a device is refused before it is opened where that can be told from its name;
    // opening one can block without end (a FIFO with no writer) or act on the device.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        failure_ = kNotRegular;
        return;
    }
    // Opened without blocking in case the name was replaced meanwhile, then checked again.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) {
        failure_ = CannotReadInput(errno);
        return;
    }
    if (::fstat(descriptor_, &info_) != 0) {
        failure_ = CannotReadInput(errno);
        return;
    }
    if (!S_ISREG(info_.st_mode)) {
        failure_ = kNotRegular;
        return;
    }
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
}

}  // namespace nconvert
