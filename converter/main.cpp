// nconvert: converts one PostScript or EPS file into one PDF holding all of its pages; or, in
// batch mode, every file it is asked for, several at once, from one started interpreter.
//
//   nconvert -multi -out pdf -o OUTPUT INPUT
//   nconvert --batch [--jobs N]        (the protocol is in engineprotocol.h)

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conversion.h"
#include "engine.h"
#include "engineprotocol.h"
#include "limits.h"
#include "stopsignals.h"

namespace {

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: nconvert -multi -out pdf -o OUTPUT INPUT\n"
                 "       nconvert --batch [--jobs N]\n"
                 "Converts the PostScript or EPS file INPUT into the PDF file OUTPUT, every page\n"
                 "in one document. OUTPUT is replaced only when the new PDF is complete.\n"
                 "--batch converts the jobs that arrive on standard input, N at once (default:\n"
                 "one for each processor), each as the first form would, and answers each on\n"
                 "standard output; requests and answers are NUL-separated fields.\n"
                 "Limits per file, each lowered (never raised) by its environment variable:\n"
                 "  %s=N  processing time, default %ld s\n"
                 "  %s=N    memory, default %ld MB\n"
                 "  %s=N      size of any file written, default %ld MB\n",
                 nconvert::kCpuLimitVariable, nconvert::kDefaultCpuSeconds,
                 nconvert::kMemoryLimitVariable, nconvert::kDefaultMemoryMegabytes,
                 nconvert::kFileLimitVariable, nconvert::kDefaultFileMegabytes);
}

bool IsConversionCommand(int argc, char** argv) {
    return argc == 7 && std::strcmp(argv[1], "-multi") == 0 && std::strcmp(argv[2], "-out") == 0 &&
           std::strcmp(argv[3], "pdf") == 0 && std::strcmp(argv[4], "-o") == 0;
}

// "--batch" or "--batch --jobs N"; jobs is then N, or the default.
bool IsBatchCommand(int argc, char** argv, int& jobs) {
    if (argc < 2 || std::strcmp(argv[1], "--batch") != 0) {
        return false;
    }
    jobs = nconvert::DefaultJobCount();
    if (argc == 2) {
        return true;
    }
    char* end = nullptr;
    const long number =
        argc == 4 && std::strcmp(argv[2], "--jobs") == 0 ? std::strtol(argv[3], &end, 10) : 0;
    if (end == nullptr || end == argv[3] || *end != '\0' || number < 1 ||
        number > nconvert::kMaxEngineJobs) {
        return false;
    }
    jobs = int(number);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Whoever started us may be gone (the window closed mid-run); a failed write to its pipe
    // must not stop the clean-up that follows it.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (int jobs = 0; IsBatchCommand(argc, argv, jobs)) {
        return nconvert::RunEngine(jobs);
    }
    if (!IsConversionCommand(argc, argv)) {
        PrintUsage(stderr);
        return 2;
    }
    const char* output = argv[5];
    const char* input = argv[6];
    if (*output == '\0' || *input == '\0') {
        std::fprintf(stderr, "nconvert: the %s name is empty (see nconvert --help)\n",
                     *input == '\0' ? "input" : "output");
        return 2;
    }
    nconvert::CatchStopSignals();
    return nconvert::ConvertFile(input, output);
}
