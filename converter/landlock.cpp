/*
 * Confines the process to the file access a conversion needs, through the kernel's Landlock calls
 * made directly by number. RestrictFileAccess builds one Ruleset sized to the ABI. It adds a
 * path-beneath rule for each read-only path, the input and output descriptors and the temporary
 * folder, then enforces the ruleset. The first error is kept in the ruleset and later steps add no
 * rules, so enforcement happens only when every rule went in; otherwise the error text is
 * returned.
 */
#include "landlock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "reasons.h"

namespace nconvert {

namespace {

// The kernel interface, written out here because the system headers of older distributions
// stop at their own kernel's ABI.
constexpr long kCreateRuleset = 444;
constexpr long kAddRule = 445;
constexpr long kRestrictSelf = 446;
constexpr unsigned kAskVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

namespace fs {
constexpr uint64_t kExecute = 1ULL << 0;
constexpr uint64_t kWriteFile = 1ULL << 1;
constexpr uint64_t kReadFile = 1ULL << 2;
constexpr uint64_t kReadDir = 1ULL << 3;
constexpr uint64_t kRemoveFile = 1ULL << 5;
constexpr uint64_t kMakeRegular = 1ULL << 8;
constexpr uint64_t kTruncate = 1ULL << 14;
}  // namespace fs

// Every file-system right each ABI knows: the first thirteen, then refer (2), truncate (3)
// and device ioctls (5).
uint64_t FileRightsOf(int abi) {
    // Counts the low bits that are rights: abi 1 gives (1 << 13) - 1, bits 0 to 12, and abi 3 or 4
    // gives (1 << 15) - 1, bits 0 to 14.
    int rights = 13;
    if (abi >= 2)
        rights = 14;
    if (abi >= 3)
        rights = 15;
    if (abi >= 5)
        rights = 16;
    return (1ULL << rights) - 1;
}

constexpr uint64_t kNetBindTcp = 1ULL << 0;
constexpr uint64_t kNetConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr uint64_t kScopeSignal = 1ULL << 1;

struct RulesetAttributes {
    uint64_t handledFileRights;
    uint64_t handledNetRights;
    uint64_t scoped;
};

// Packed, so the descriptor follows the 8 bytes of rights directly, 12 bytes in all, with no
// padding.
struct PathBeneathRule {
    uint64_t allowed;
    int32_t parentDescriptor;
} __attribute__((packed));

class Ruleset {
public:
    explicit Ruleset(int abi) : handled_(FileRightsOf(abi)) {
        // Network rights are handled from ABI 4 and scopes from ABI 6. A right that is handled but
        // allowed by no rule is forbidden, and no rule here allows a network right.
        RulesetAttributes attributes{handled_, abi >= 4 ? kNetBindTcp | kNetConnectTcp : 0,
                                     abi >= 6 ? kScopeAbstractUnixSocket | kScopeSignal : 0};
        // Older kernels take the shorter structure of their own ABI.
        const size_t size = abi >= 6   ? sizeof attributes
                            : abi >= 4 ? 2 * sizeof(uint64_t)
                                       : sizeof(uint64_t);
        descriptor_ = int(::syscall(kCreateRuleset, &attributes, size, 0U));
        // On failure descriptor_ stays negative and the reason is recorded; every later step keeps
        // that first reason.
        if (descriptor_ < 0) {
            failure_ = "cannot make the access rules: " + SystemErrorText(errno);
        }
    }
    ~Ruleset() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Ruleset(const Ruleset&) = delete;
    Ruleset& operator=(const Ruleset&) = delete;

    // Rights on what descriptor names; a file gets only the rights a file can have.
    void Allow(int descriptor, uint64_t rights, const std::string& what) {
        struct stat info {};
        if (!failure_.empty() || ::fstat(descriptor, &info) != 0) {
            failure_ = failure_.empty() ? "cannot look at " + what : failure_;
            return;
        }
        // For a plain file only these four rights survive, so the output's read, write and
        // truncate pass unchanged.
        if (!S_ISDIR(info.st_mode)) {
            rights &= fs::kExecute | fs::kWriteFile | fs::kReadFile | fs::kTruncate;
        }
        // Rights the ABI does not handle are dropped: on ABI 1 or 2, kTruncate (bit 14) lies
        // outside handled_ and falls away.
        PathBeneathRule rule{rights & handled_, descriptor};
        if (::syscall(kAddRule, descriptor_, kRulePathBeneath, &rule, 0U) != 0) {
            failure_ = "cannot allow " + what + ": " + SystemErrorText(errno);
        }
    }
    // The same for a path; nothing when the path does not exist.
    void AllowPath(const std::string& path, uint64_t rights) {
        const int descriptor = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (descriptor < 0) {
            // A missing or unreachable path is skipped quietly; only other errors stop the rules.
            if (errno != ENOENT && errno != ENOTDIR && errno != EACCES) {
                failure_ = "cannot open " + path + ": " + SystemErrorText(errno);
            }
            return;
        }
        Allow(descriptor, rights, path);
        ::close(descriptor);
    }
    std::string Enforce() {
        // Restriction happens only when no step failed, so a half-built ruleset is never put in
        // force.
        if (failure_.empty() && ::syscall(kRestrictSelf, descriptor_, 0U) != 0) {
            failure_ = "cannot enforce the access rules: " + SystemErrorText(errno);
        }
        return failure_;
    }

private:
    const uint64_t handled_;
    int descriptor_ = -1;
    std::string failure_;
};

}  // namespace

int LandlockAbi() {
    // With a null attribute pointer and the version flag, the call asks for the highest ABI; an
    // error comes back non-positive and is reported as 0.
    const long abi = ::syscall(kCreateRuleset, nullptr, 0, kAskVersion);
    return abi > 0 ? int(abi) : 0;
}

std::string RestrictFileAccess(const FileAccessRules& rules, int abi) {
    // Rules go in a fixed order and the first failure wins, so the returned text names the
    // earliest step that went wrong.
    Ruleset ruleset(abi);
    for (const std::string& path : rules.readOnly) {
        ruleset.AllowPath(path, fs::kReadFile | fs::kReadDir);
    }
    ruleset.Allow(rules.inputDescriptor, fs::kReadFile, "the input");
    ruleset.Allow(rules.outputDescriptor, fs::kReadFile | fs::kWriteFile | fs::kTruncate,
                  "the PDF");
    // Only the temporary folder is granted making and removing files; the output, being a file,
    // keeps just read, write and truncate.
    ruleset.AllowPath(rules.temporaryFolder, fs::kReadFile | fs::kWriteFile | fs::kTruncate |
                                                 fs::kReadDir | fs::kRemoveFile | fs::kMakeRegular);
    return ruleset.Enforce();
}

}  // namespace nconvert
