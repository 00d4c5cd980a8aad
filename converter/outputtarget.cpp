#include "outputtarget.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "reasons.h"

namespace nconvert {

namespace {

// ".nconvert-" and six letters or digits that no other conversion is likely to pick.
std::string RandomPartialName() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long seed =
            static_cast<unsigned long>(now.tv_nsec) ^ static_cast<unsigned long>(::getpid()) << 20;
        for (size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
        }
    }
    std::string name = ".nconvert-";
    for (unsigned char byte : random) {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name;
}

// Whether the file at name in folder has the immutable or append-only flag, which no rename
// can replace; only a regular file is opened to ask.
bool IsLocked(int folder, const std::string& name, const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return false;
    }
    const int file =
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    int flags = 0;
    const bool locked = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    if (file >= 0) {
        ::close(file);
    }
    return locked;
}

mode_t OrdinaryFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& outputPath) : path_(outputPath) {
    const auto slash = outputPath.rfind('/');
    folderPath_ = slash == std::string::npos ? "." : slash == 0 ? "/" : outputPath.substr(0, slash);
    name_ = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") {
        failure_ = {ReasonKind::OutputIsFolder,
                    "cannot write " + path_ + ": it names a folder, not a file", path_};
        return;
    }
    if (OpenFolder()) {
        CheckName();
    }
}

void OutputTarget::CheckName() {
    const long longest = ::fpathconf(folder_, _PC_NAME_MAX);
    nameMax_ = longest > 0 ? size_t(longest) : 255;
    if (name_.size() > nameMax_) {
        failure_ = {ReasonKind::NameTooLong, "cannot write " + path_ + ": the name is too long",
                    name_};
        return;
    }
    struct stat existing {};
    if (::fstatat(folder_, name_.c_str(), &existing, 0) != 0) {
        return;
    }
    if (S_ISDIR(existing.st_mode)) {
        failure_ = {ReasonKind::OutputIsFolder,
                    "cannot write " + path_ + ": it names a folder, not a file", path_};
    } else if (IsLocked(folder_, name_, existing)) {
        failure_ = {ReasonKind::PdfLocked,
                    "cannot write " + path_ + ": the file is immutable or append-only", path_};
    }
}

OutputTarget::~OutputTarget() {
    Discard();
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

bool OutputTarget::OpenFolder() {
    folder_ = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folderCanSync_ = folder_ >= 0;
    if (folder_ < 0 && errno == EACCES) {
        // A folder one may write into but not list still takes the PDF; it cannot be synced.
        folder_ = ::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder_ < 0 || ::fstat(folder_, &folderInfo_) != 0) {
        failure_ = CannotWriteInto(folderPath_, errno);
        return false;
    }
    return true;
}

bool OutputTarget::Names(const struct stat& file) const {
    struct stat output;
    return folder_ >= 0 && ::fstatat(folder_, name_.c_str(), &output, 0) == 0 &&
           SameFile(output, file);
}

bool OutputTarget::CreatePartial() {
    // The partial's name ends with the PDF's where the name allows it, so that a disk that
    // refuses the PDF's name (a character FAT or exFAT does not take) says so now, before the
    // conversion, not at the rename after it.
    bool endsWithName = RandomPartialName().size() + 1 + name_.size() <= nameMax_;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = RandomPartialName() + (endsWithName ? "-" + name_ : "");
        partial_ = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (partial_ >= 0) {
            partialName_ = name;
            // Created private so that no one reads it half-written; a PDF like any other.
            ::fchmod(partial_, OrdinaryFileMode());
            return true;
        }
        // A file system may count a name's length otherwise than its stated limit (FAT counts
        // characters, not bytes): the partial then does without the PDF's name.
        if (errno == ENAMETOOLONG && endsWithName) {
            endsWithName = false;
            continue;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    if (endsWithName && (errno == EINVAL || errno == EILSEQ)) {
        failure_ = {ReasonKind::NameRefused,
                    "cannot write " + path_ + ": the disk does not accept the name", name_};
    } else {
        failure_ = CannotWriteInto(folderPath_, errno);
    }
    return false;
}

Reason OutputTarget::FolderChange() const {
    struct stat now;
    if (::stat(folderPath_.c_str(), &now) != 0 || !SameFile(now, folderInfo_)) {
        return {ReasonKind::OutputFolderMoved,
                "the output folder " + folderPath_ + " was moved or removed during the conversion",
                folderPath_};
    }
    return {};
}

Reason OutputTarget::Commit() {
    Reason reason = FolderChange();
    if (reason.empty() && ::renameat(folder_, partialName_.c_str(), folder_, name_.c_str()) != 0) {
        reason = CannotWrite(path_, errno);
    }
    if (!reason.empty()) {
        Discard();
        return reason;
    }
    partialName_.clear();
    ::close(partial_);
    partial_ = -1;
    // The new name is an entry of the folder: without this a power cut could lose it.
    if (folderCanSync_ && ::fsync(folder_) != 0 && errno != EINVAL) {
        return {ReasonKind::PdfNotOnDisk,
                "the PDF was written, but the folder could not be saved to disk: " +
                    SystemErrorText(errno),
                path_};
    }
    return {};
}

void OutputTarget::Discard() {
    if (!partialName_.empty()) {
        ::unlinkat(folder_, partialName_.c_str(), 0);
        partialName_.clear();
    }
    if (partial_ >= 0) {
        ::close(partial_);
        partial_ = -1;
    }
}

}  // namespace nconvert
