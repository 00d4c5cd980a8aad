#pragma once

#include <sys/stat.h>

#include <string>

#include "reasons.h"

namespace nconvert {

// The input, opened once: what is checked is what gets converted.
class InputFile {
public:
    // Opens path for reading; failed() then tells why it cannot be converted.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Empty when the file can be converted, otherwise the reason it cannot.
    const Reason& failure() const { return failure_; }
    int descriptor() const { return descriptor_; }
    const struct stat& info() const { return info_; }

private:
    void Open(const std::string& path);

    int descriptor_ = -1;
    struct stat info_ {};
    Reason failure_;
};

}  // namespace nconvert
