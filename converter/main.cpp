// nconvert: converts one PostScript or EPS file into one PDF holding all of its pages.
//
//   nconvert -multi -out pdf -o OUTPUT INPUT

#include <csignal>
#include <cstdio>
#include <cstring>

#include "conversion.h"

namespace {

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: nconvert -multi -out pdf -o OUTPUT INPUT\n"
                 "Converts the PostScript or EPS file INPUT into the PDF file OUTPUT, every page\n"
                 "in one document. OUTPUT is replaced only when the new PDF is complete.\n"
                 "%s=N lowers the processing-time limit per file (default %ld s).\n",
                 nconvert::kCpuLimitVariable, nconvert::kDefaultCpuSeconds);
}

bool IsConversionCommand(int argc, char** argv) {
    return argc == 7 && std::strcmp(argv[1], "-multi") == 0 && std::strcmp(argv[2], "-out") == 0 &&
           std::strcmp(argv[3], "pdf") == 0 && std::strcmp(argv[4], "-o") == 0;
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
    if (!IsConversionCommand(argc, argv)) {
        PrintUsage(stderr);
        return 2;
    }
    return nconvert::ConvertFile(argv[6], argv[5]);
}
