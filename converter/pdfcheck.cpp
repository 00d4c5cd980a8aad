#include "pdfcheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileread.h"
#include "reasons.h"

namespace nconvert {

namespace {

const char kIncomplete[] = "the PDF was left incomplete";
// Enough to hold the trailer at the end of the file.
constexpr off_t kTailBytes = 4096;
// A cross-reference table of a few million objects; anything longer is not one of ours.
constexpr off_t kMaxTableBytes = 64 * 1024 * 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

// The offset after the last "startxref" of the tail, which must end in "%%EOF"; -1 if absent.
long long CrossReferenceOffset(std::string tail) {
    while (!tail.empty() && IsSpace(tail.back())) {
        tail.pop_back();
    }
    const std::string end = "%%EOF";
    if (tail.size() < end.size() || tail.compare(tail.size() - end.size(), end.size(), end) != 0) {
        return -1;
    }
    const auto keyword = tail.rfind("startxref");
    long long offset = -1;
    if (keyword == std::string::npos ||
        std::sscanf(tail.c_str() + keyword + 9, "%lld", &offset) != 1) {
        return -1;
    }
    return offset;
}

// Reads the heads of objects through one block of the file at a time: objects mostly lie in
// the order the table lists them, so a PDF of many objects costs a read per block, not one per
// object.
class ObjectHeadReader {
public:
    explicit ObjectHeadReader(int descriptor) : descriptor_(descriptor) {}

    // The 40 bytes from offset on (fewer at the end of the file).
    std::string HeadAt(off_t offset) {
        constexpr off_t kHead = 40, kBlock = 64 * 1024;
        if (offset < blockStart_ || offset + kHead > blockStart_ + off_t(block_.size())) {
            blockStart_ = offset;
            block_ = ReadAt(descriptor_, offset, kBlock);
        }
        return block_.substr(size_t(offset - blockStart_), size_t(kHead));
    }

private:
    const int descriptor_;
    off_t blockStart_ = 0;
    std::string block_;
};

// Whether "number generation obj" starts at offset.
bool ObjectStartsAt(ObjectHeadReader& reader, off_t offset, long long number,
                    long long generation) {
    const std::string head = reader.HeadAt(offset);
    long long foundNumber = -1, foundGeneration = -1;
    int consumed = 0;
    return std::sscanf(head.c_str(), "%lld %lld obj%n", &foundNumber, &foundGeneration,
                       &consumed) == 2 &&
           consumed > 0 && foundNumber == number && foundGeneration == generation;
}

// A classic table: "xref", sections of "first count" and 20-byte entries, then the trailer.
// Each piece is scanned from a short copy: sscanf measures the whole string it is given, and
// scanning in place would read the rest of the table once for every entry.
bool TableIsSound(int descriptor, const std::string& table, off_t fileSize) {
    ObjectHeadReader reader(descriptor);
    size_t at = 4;  // past "xref"
    while (true) {
        while (at < table.size() && IsSpace(table[at])) {
            ++at;
        }
        if (at >= table.size()) {
            return false;
        }
        if (table.compare(at, 7, "trailer") == 0) {
            return table.find("/Root", at) != std::string::npos;
        }
        long long first = 0, count = 0;
        int consumed = 0;
        if (std::sscanf(table.substr(at, 48).c_str(), "%lld %lld%n", &first, &count, &consumed) !=
                2 ||
            first < 0 || count < 0) {
            return false;
        }
        at += size_t(consumed);
        while (at < table.size() && IsSpace(table[at])) {
            ++at;
        }
        for (long long i = 0; i < count; ++i, at += 20) {
            long long offset = 0, generation = 0;
            char kind = 0;
            if (at + 18 > table.size() ||
                std::sscanf(table.substr(at, 20).c_str(), "%10lld %5lld %c", &offset, &generation,
                            &kind) != 3) {
                return false;
            }
            if (kind == 'n' && (offset <= 0 || offset >= fileSize ||
                                !ObjectStartsAt(reader, offset, first + i, generation))) {
                return false;
            }
        }
    }
}

// Empty when the file is a whole PDF, otherwise what is wrong with it.
std::string CheckCompletePdf(int descriptor) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        return kIncomplete;
    }
    const off_t size = info.st_size;
    if (ReadAt(descriptor, 0, 5) != "%PDF-") {
        return size == 0 ? "the PDF is empty" : kIncomplete;
    }
    const off_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
    const long long offset = CrossReferenceOffset(ReadAt(descriptor, tailStart, size - tailStart));
    if (offset <= 0 || offset >= size || size - offset > kMaxTableBytes) {
        return kIncomplete;
    }
    const std::string table = ReadAt(descriptor, offset, size - offset);
    if (table.compare(0, 4, "xref") == 0) {
        return TableIsSound(descriptor, table, size) ? std::string() : kIncomplete;
    }
    // A cross-reference stream is compressed; that it is where the end says is what we check.
    long long number = 0, generation = 0;
    int consumed = 0;
    const bool isObject =
        std::sscanf(table.c_str(), "%lld %lld obj%n", &number, &generation, &consumed) == 2 &&
        consumed > 0;
    return isObject ? std::string() : kIncomplete;
}

// Why the file system refuses more data in that file now, as an error number; 0 when it takes
// more. Writes past the end of the file, which is about to be removed anyway.
int ProbeWriteError(int descriptor) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        return errno;
    }
    static const char kZeros[64 * 1024] = {};
    off_t at = info.st_size;
    for (int block = 0; block < 16; ++block) {
        const ssize_t written = ::pwrite(descriptor, kZeros, sizeof kZeros, at);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        at += written;
    }
    if (::fsync(descriptor) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace

Reason VerifyWrittenPdf(int descriptor) {
    if (::fsync(descriptor) != 0) {
        return CannotWrite("the PDF", errno);
    }
    const std::string problem = CheckCompletePdf(descriptor);
    return problem.empty()
               ? Reason{}
               : ExplainWriteFailure(descriptor, {ReasonKind::PdfIncomplete, problem, {}});
}

Reason ExplainWriteFailure(int descriptor, const Reason& interpreterReason) {
    const int error = ProbeWriteError(descriptor);
    return error != 0 ? CannotWrite("the PDF", error) : interpreterReason;
}

}  // namespace nconvert
