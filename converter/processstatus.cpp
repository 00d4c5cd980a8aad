/*
 * Reads /proc/self/status a line at a time until it reaches the named field, then parses that
 * field's number.
 */
#include "processstatus.h"

#include <cstdio>
#include <cstring>

namespace nconvert {

unsigned long ProcessStatusNumber(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(field);
    unsigned long number = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon test keeps "Threads" from matching a longer field name that starts with it; a
        // line with no number leaves 0.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%lu", &number);
            break;
        }
    }
    std::fclose(status);
    return number;
}

}  // namespace nconvert
