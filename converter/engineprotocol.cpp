#include "engineprotocol.h"

#include <cstdlib>
#include <cstring>

namespace nconvert {

namespace {

// Far above the longest path the system takes (4096 bytes) and any name a caller needs.
constexpr size_t kMaxFieldLength = 64 * 1024;
// A result never holds more lines than a conversion gives warnings; this bounds a damaged one.
constexpr unsigned long kMaxLines = 10000;

void AppendField(std::string& message, const std::string& field) {
    message += field;
    message += '\0';
}

// The fields of bytes, each ended by NUL; false when the last one is not ended.
bool SplitFields(const std::string& bytes, std::vector<std::string>& fields) {
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos) {
            return false;
        }
        fields.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// A whole decimal number, without sign, leading zeros or anything else.
bool ParseCount(const std::string& text, unsigned long& number) {
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0') ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::strtoul(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

bool RequestReader::Append(const char* data, size_t length) {
    if (failed_) {
        return false;
    }
    for (size_t at = 0; at < length;) {
        const void* found = std::memchr(data + at, '\0', length - at);
        const size_t end = found ? size_t(static_cast<const char*>(found) - data) : length;
        buffer_.append(data + at, end - at);
        if (buffer_.size() > kMaxFieldLength) {
            failed_ = true;
            return false;
        }
        if (found) {
            fields_.push_back(std::move(buffer_));
            buffer_.clear();
        }
        at = end + (found ? 1 : 0);
    }
    return true;
}

bool RequestReader::Next(JobRequest& request) {
    if (fields_.size() < 3) {
        return false;
    }
    request = {std::move(fields_[0]), std::move(fields_[1]), std::move(fields_[2])};
    fields_.erase(fields_.begin(), fields_.begin() + 3);
    return true;
}

std::string EncodeGreeting(int jobs) {
    std::string message;
    AppendField(message, kEngineGreeting);
    AppendField(message, kEngineProtocolVersion);
    AppendField(message, std::to_string(jobs));
    return message;
}

std::string EncodeOutcome(const JobOutcome& outcome) {
    std::string message;
    AppendField(message, std::to_string(outcome.exitCode));
    AppendField(message, std::to_string(outcome.lines.size()));
    for (const std::string& line : outcome.lines) {
        // A line a document printed may hold a NUL, which would end the field early and shift
        // every field after it. The single-file command line prints such a line up to its NUL;
        // the field holds the same.
        AppendField(message, line.substr(0, line.find('\0')));
    }
    return message;
}

bool DecodeOutcome(const std::string& bytes, JobOutcome& outcome) {
    std::vector<std::string> fields;
    unsigned long count = 0;
    if (!SplitFields(bytes, fields) || fields.size() < 2 ||
        (fields[0] != "0" && fields[0] != "1") || !ParseCount(fields[1], count) ||
        count > kMaxLines || fields.size() != 2 + count) {
        return false;
    }
    outcome.exitCode = fields[0] == "0" ? 0 : 1;
    outcome.lines.assign(fields.begin() + 2, fields.end());
    return true;
}

std::string EncodeResult(const std::string& id, const JobOutcome& outcome) {
    std::string message;
    AppendField(message, id);
    return message + EncodeOutcome(outcome);
}

}  // namespace nconvert
