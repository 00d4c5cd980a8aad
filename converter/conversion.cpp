#include "conversion.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "interpreter.h"

namespace fs = std::filesystem;

namespace nconvert {

namespace {

int Fail(const std::string& input, const std::string& reason) {
    std::fprintf(stderr, "nconvert: %s: %s\n", input.c_str(), reason.c_str());
    return 1;
}

std::string SystemError(int error) {
    return std::strerror(error);
}

long CpuLimitSeconds() {
    const char* value = std::getenv(kCpuLimitVariable);
    if (value == nullptr) {
        return kDefaultCpuSeconds;
    }
    char* end = nullptr;
    const long seconds = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || seconds <= 0 || seconds > kDefaultCpuSeconds) {
        return kDefaultCpuSeconds;
    }
    return seconds;
}

// A folder for the interpreter's own temporary files that no other conversion and no other
// user can see, so that a hostile input cannot touch anything in the shared one.
std::string MakePrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    for (const char* folder : {base ? base : "", "/tmp"}) {
        if (*folder == '\0') {
            continue;
        }
        std::string pattern = std::string(folder) + "/nconvert-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            return pattern;
        }
    }
    return {};
}

// Runs the interpreter in a child process so that the processor limit, a crash or a hostile
// input ends that child only; this process then still cleans up. The interpreter reads names
// of its own kind ("|cmd", "%pipe%", "@file") out of paths, so it is shown none of the user's:
// the input arrives as an open descriptor and the output as a plain name in the working folder.
int RunLimited(const std::string& input, int inputDescriptor, const std::string& partial,
               const std::string& privateTemp) {
    const long cpuSeconds = CpuLimitSeconds();
    const pid_t child = ::fork();
    if (child < 0) {
        return Fail(input, "cannot start the conversion: " + SystemError(errno));
    }
    if (child == 0) {
        const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 2)};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_CORE, &noCore);
        for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
            ::setenv(variable, privateTemp.c_str(), 1);
        }
        const fs::path partialPath(partial);
        std::string error;
        if (::chdir(partialPath.parent_path().c_str()) != 0) {
            error = "cannot enter the output folder: " + SystemError(errno);
        } else {
            error = RunInterpreter("/dev/fd/" + std::to_string(inputDescriptor),
                                   "./" + partialPath.filename().string());
        }
        if (!error.empty()) {
            Fail(input, error);
        }
        std::fflush(stderr);
        ::_exit(error.empty() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (signal == SIGXCPU || signal == SIGKILL) {
        return Fail(input, "stopped after " + std::to_string(cpuSeconds) + " s of processing time");
    }
    return Fail(input,
                "the interpreter stopped unexpectedly (signal " + std::to_string(signal) + ")");
}

// The input, opened once: what is checked is what gets converted.
struct InputFile {
    explicit InputFile(const std::string& path) : descriptor(::open(path.c_str(), O_RDONLY)) {
        openError = descriptor < 0 ? errno : 0;
        if (descriptor >= 0) {
            ::fstat(descriptor, &info);
        }
    }
    ~InputFile() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int descriptor;
    int openError = 0;
    struct stat info {};
};

bool IsNonEmptyFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

void GiveOrdinaryPermissions(int descriptor) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

int ConvertFile(const std::string& inputArgument, const std::string& outputArgument) {
    // Absolute paths start with "/", so the interpreter can never read them as an option, a
    // response file ("@"), or a pipe ("|", "%pipe%").
    const std::string input = fs::absolute(inputArgument).lexically_normal().string();
    const std::string output = fs::absolute(outputArgument).lexically_normal().string();

    const InputFile source(input);
    if (source.descriptor < 0) {
        return Fail(input, "cannot read the file: " + SystemError(source.openError));
    }
    const struct stat& inputInfo = source.info;
    if (!S_ISREG(inputInfo.st_mode)) {
        return Fail(input, "is not a file");
    }
    // The interpreter turns an empty program into one blank page; that is no conversion.
    if (inputInfo.st_size == 0) {
        return Fail(input, "the file is empty");
    }
    struct stat outputInfo;
    if (::stat(output.c_str(), &outputInfo) == 0 && outputInfo.st_dev == inputInfo.st_dev &&
        outputInfo.st_ino == inputInfo.st_ino) {
        return Fail(input, "the output would replace the input itself");
    }

    // The new PDF is written beside its destination and renamed over it only when complete,
    // so a failed conversion leaves any earlier PDF in place and never a partial one.
    std::string partial = (fs::path(output).parent_path() / ".nconvert-XXXXXX").string();
    const int partialDescriptor = ::mkstemp(partial.data());
    if (partialDescriptor < 0) {
        return Fail(input, "cannot write into " + fs::path(output).parent_path().string() + ": " +
                               SystemError(errno));
    }
    GiveOrdinaryPermissions(partialDescriptor);
    ::close(partialDescriptor);

    const std::string privateTemp = MakePrivateTempFolder();
    int result = privateTemp.empty() ? Fail(input, "cannot make a temporary folder")
                                     : RunLimited(input, source.descriptor, partial, privateTemp);
    if (result == 0 && !IsNonEmptyFile(partial)) {
        result = Fail(input, "the file holds no pages");
    }
    if (result == 0 && ::rename(partial.c_str(), output.c_str()) != 0) {
        result = Fail(input, "cannot write " + output + ": " + SystemError(errno));
    }
    if (result != 0) {
        ::unlink(partial.c_str());
    }
    if (!privateTemp.empty()) {
        std::error_code ignored;
        fs::remove_all(privateTemp, ignored);
    }
    return result;
}

}  // namespace nconvert
