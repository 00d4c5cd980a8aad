#include "engineprotocol.h"

#include <cstdlib>
#include <cstring>

namespace nconvert {

namespace {

// Far above the longest path the system takes (4096 bytes) and any name a caller needs.
constexpr size_t kMaxFieldLength = 64 * 1024;

void AppendField(std::string& message, const std::string& field) {
    message += field;
    message += '\0';
}

// Takes NUL-ended fields off the front of bytes, one at a time.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view bytes) : bytes_(bytes) {}
    // False when the field's end has not arrived.
    bool Next(std::string_view& field) {
        const size_t end = bytes_.find('\0', at_);
        if (end == std::string_view::npos) {
            return false;
        }
        field = bytes_.substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }
    size_t used() const { return at_; }
    std::string_view rest() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// A whole decimal number from 0 to limit, without sign, leading zeros or anything else; -1
// when the text is none.
int SmallNumber(std::string_view text, int limit) {
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0') ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return -1;
    }
    const unsigned long number = std::strtoul(std::string(text).c_str(), nullptr, 10);
    return number <= static_cast<unsigned long>(limit) ? int(number) : -1;
}

// CODE KIND SUBJECT COUNT LINE... from the cursor on.
Decoded ReadOutcome(FieldCursor& fields, JobOutcome& outcome) {
    std::string_view code, kind, subject, count, line;
    if (!fields.Next(code) || !fields.Next(kind) || !fields.Next(subject) || !fields.Next(count)) {
        return Decoded::Incomplete;
    }
    ReasonKind reasonKind = ReasonKind::None;
    const int lines = SmallNumber(count, kMaxResultLines);
    const bool converted = code == "0";
    if ((!converted && code != "1") || lines < 0 ||
        !ReasonKindFromName(std::string(kind), reasonKind) ||
        converted != (reasonKind == ReasonKind::None) || (!converted && lines != 1)) {
        return Decoded::Malformed;
    }
    outcome = {{reasonKind, {}, std::string(subject)}, {}};
    for (int index = 0; index < lines; ++index) {
        if (!fields.Next(line)) {
            return Decoded::Incomplete;
        }
        if (converted) {
            outcome.warnings.emplace_back(line);
        } else {
            outcome.failure.text = line;
        }
    }
    return Decoded::Whole;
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
    // A line a document printed may hold a NUL, which would end the field early and shift
    // every field after it. The single-file command line prints such a line up to its NUL;
    // the field holds the same.
    const auto upToNul = [](const std::string& text) { return text.substr(0, text.find('\0')); };
    const std::vector<std::string>& lines =
        outcome.converted() ? outcome.warnings : std::vector<std::string>{outcome.failure.text};
    std::string message;
    AppendField(message, std::to_string(outcome.exitCode()));
    AppendField(message, ReasonKindName(outcome.failure.kind));
    AppendField(message, upToNul(outcome.failure.subject));
    AppendField(message, std::to_string(lines.size()));
    for (const std::string& line : lines) {
        AppendField(message, upToNul(line));
    }
    return message;
}

std::string EncodeResult(const std::string& id, const JobOutcome& outcome) {
    std::string message;
    AppendField(message, id);
    return message + EncodeOutcome(outcome);
}

Decoded DecodeGreeting(std::string_view bytes, size_t& used, int& jobs) {
    FieldCursor fields(bytes);
    std::string_view name, version, count;
    if (!fields.Next(name)) {
        // Anything but the start of the greeting can never become one.
        return std::string_view(kEngineGreeting).substr(0, bytes.size()) == bytes
                   ? Decoded::Incomplete
                   : Decoded::Malformed;
    }
    if (name != kEngineGreeting) {
        return Decoded::Malformed;
    }
    if (!fields.Next(version) || !fields.Next(count)) {
        return Decoded::Incomplete;
    }
    const int offered = SmallNumber(count, kMaxEngineJobs);
    if (version != kEngineProtocolVersion || offered < 1) {
        return Decoded::Malformed;
    }
    jobs = offered;
    used = fields.used();
    return Decoded::Whole;
}

Decoded DecodeResult(std::string_view bytes, size_t& used, std::string& id, JobOutcome& outcome) {
    FieldCursor fields(bytes);
    std::string_view idField;
    if (!fields.Next(idField)) {
        return bytes.size() > kMaxFieldLength ? Decoded::Malformed : Decoded::Incomplete;
    }
    const Decoded decoded = ReadOutcome(fields, outcome);
    if (decoded == Decoded::Whole) {
        id = idField;
        used = fields.used();
    }
    return decoded;
}

bool DecodeOutcome(std::string_view bytes, JobOutcome& outcome) {
    FieldCursor fields(bytes);
    return ReadOutcome(fields, outcome) == Decoded::Whole && fields.rest().empty();
}

}  // namespace nconvert
