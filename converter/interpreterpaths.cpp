#include "interpreterpaths.h"

#include <ghostscript/iapi.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace nconvert {

namespace {

// The path as the interpreter writes down the folders it allows: no empty or "." parts, ".."
// taken against the part before it. A folder allowed under one spelling is only taken back
// under the same one.
std::string Reduced(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string reduced = !path.empty() && path[0] == '/' ? "/" : "";
    for (const std::string& part : parts) {
        reduced += (reduced.empty() || reduced == "/" ? "" : "/") + part;
    }
    return reduced.empty() && !path.empty() ? "." : reduced;
}

// The pattern the interpreter allows a folder by at start-up: everything below it, with the
// characters its patterns give a meaning (\, *, ?) taken literally.
std::string FolderPattern(const std::string& folder) {
    std::string pattern;
    for (const char c : Reduced(folder)) {
        if (c == '\\' || c == '*' || c == '?') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "/*";
}

}  // namespace

std::string CurrentTemporaryFolder() {
    const char* folder = ::getenv("TMPDIR");
    return folder ? folder : "";
}

TemporaryFolderNamed::TemporaryFolderNamed(const std::string& folder) {
    int index = 0;
    for (const char* variable : kTemporaryFolderVariables) {
        if (const char* value = ::getenv(variable)) {
            earlier_[index] = value;
        }
        ::setenv(variable, Reduced(folder).c_str(), 1);
        ++index;
    }
}

TemporaryFolderNamed::~TemporaryFolderNamed() {
    int index = 0;
    for (const char* variable : kTemporaryFolderVariables) {
        if (earlier_[index]) {
            ::setenv(variable, earlier_[index]->c_str(), 1);
        } else {
            ::unsetenv(variable);
        }
        ++index;
    }
}

void MoveTemporaryFolder(void* instance, const std::string& from, const std::string& to) {
    if (Reduced(from) == Reduced(to)) {
        return;
    }
    for (const int right :
         {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL}) {
        gsapi_remove_control_path(instance, right, FolderPattern(from).c_str());
        if (!to.empty()) {
            gsapi_add_control_path(instance, right, FolderPattern(to).c_str());
        }
    }
}

void PermitOutputFile(void* instance, const std::string& name) {
    gsapi_add_control_path(instance, GS_PERMIT_FILE_CONTROL, name.c_str());
    gsapi_add_control_path(instance, GS_PERMIT_FILE_WRITING, name.c_str());
}

}  // namespace nconvert
