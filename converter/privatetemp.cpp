/*
 * Tries mkdtemp in $TMPDIR, then in /tmp, and keeps the first folder made; the destructor deletes
 * it recursively and ignores any error.
 */
#include "privatetemp.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace nconvert {

PrivateTempFolder::PrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    for (const char* folder : {base ? base : "", "/tmp"}) {
        if (*folder == '\0') {
            continue;
        }
        std::string pattern = std::string(folder) + "/nconvert-XXXXXX";
        // mkdtemp fills in the X's of pattern in place; if both tries fail, path_ stays empty.
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            return;
        }
    }
}

PrivateTempFolder::~PrivateTempFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace nconvert
