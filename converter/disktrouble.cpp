/*
 * Tells disk trouble apart from document trouble after a conversion. It compares the input's size
 * and modification time with their values at opening, reads the whole input again when the
 * interpreter blamed the document, probes a folder for free space, and names the parent of the
 * private temporary folder as the one that is full.
 */
#include "disktrouble.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace nconvert {

namespace {

constexpr size_t kChunkBytes = 256 * 1024;
// Enough to tell a full folder from one with room: the interpreter's own files are far larger.
constexpr size_t kProbeBytes = 64 * 1024;

// Only reasons that make a document look broken or cut short are checked again for a read error;
// every other reason passes through ExplainDocumentFailure unchanged.
bool MayHideDiskTrouble(ReasonKind kind) {
    switch (kind) {
        case ReasonKind::SyntaxError:
        case ReasonKind::UnknownCommand:
        case ReasonKind::ProgramError:
        case ReasonKind::ProgramFailed:
        case ReasonKind::ConverterFailed:
        case ReasonKind::PdfIncomplete:
        case ReasonKind::DrawsNoPages:
            return true;
        default:
            return false;
    }
}

// The error that stops a read of the whole file, or 0 when it reads to its end.
int ReadThroughError(int descriptor) {
    std::vector<char> buffer(kChunkBytes);
    for (off_t at = 0;;) {
        // pread reads at an explicit offset, so the descriptor's own position is left untouched.
        const ssize_t got = ::pread(descriptor, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got < 0 ? errno : 0;
        }
        at += got;
    }
}

}  // namespace

bool FolderIsFull(const std::string& folder) {
    const std::string probe = folder + "/space-probe";
    const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        // An open that fails for any other reason, such as a probe file left behind (EEXIST),
        // counts as not full.
        return errno == ENOSPC || errno == EDQUOT;
    }
    const std::vector<char> zeros(kProbeBytes);
    // A write can succeed into the cache and fail only at fsync, so both are checked. Because of
    // the short-circuit, errno is read only after one of them has failed.
    const bool full =
        (::write(descriptor, zeros.data(), zeros.size()) < 0 || ::fsync(descriptor) != 0) &&
        (errno == ENOSPC || errno == EDQUOT);
    ::close(descriptor);
    ::unlink(probe.c_str());
    return full;
}

namespace {

std::string ParentOf(const std::string& folder) {
    const auto slash = folder.rfind('/');
    // Example: "/tmp/job" gives "/tmp", "/x" gives "/", and a name without a slash gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
}

}  // namespace

Reason InputChange(int inputDescriptor, const struct stat& atOpening) {
    struct stat now {};
    if (::fstat(inputDescriptor, &now) != 0) {
        return CannotReadInput(errno);
    }
    if (now.st_size != atOpening.st_size || now.st_mtim.tv_sec != atOpening.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != atOpening.st_mtim.tv_nsec) {
        return {ReasonKind::InputChanged, "the file changed while it was converted", {}};
    }
    return {};
}

Reason ExplainDocumentFailure(const Reason& reason, int inputDescriptor) {
    if (!MayHideDiskTrouble(reason.kind)) {
        return reason;
    }
    if (const int error = ReadThroughError(inputDescriptor)) {
        return CannotReadInput(error);
    }
    return reason;
}

Reason TemporaryFolderFullReason(const std::string& privateTempFolder) {
    const std::string folder = ParentOf(privateTempFolder);
    return {ReasonKind::TemporaryFolderFull, "the temporary folder " + folder + " is full", folder};
}

}  // namespace nconvert
