#pragma once

#include <string>

namespace nconvert {

// A folder for the interpreter's own temporary files that no other conversion and no other
// user can see, so that a hostile input cannot touch anything in the shared one. Made in
// $TMPDIR (else /tmp) and removed with everything in it when this object goes.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace nconvert
