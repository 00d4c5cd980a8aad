#include "interpreter.h"

#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace nconvert {

namespace {

// Everything the interpreter prints is kept here rather than shown, so that a failure can be
// told in one line.
struct CapturedOutput {
    std::string text;
    static constexpr size_t kLimit = 64 * 1024;
};

int GSDLLCALL ReadNothing(void*, char*, int) {
    return 0;
}

int GSDLLCALL Capture(void* handle, const char* data, int length) {
    auto* output = static_cast<CapturedOutput*>(handle);
    if (output->text.size() < CapturedOutput::kLimit) {
        output->text.append(data, static_cast<size_t>(length));
    }
    return length;
}

std::string Trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// The interpreter reports "Error: /name in operator"; that line says the most.
std::string DescribeFailure(const std::string& output, int code) {
    std::istringstream lines(output);
    std::string line, firstLine;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        const auto at = line.find("Error: /");
        if (at != std::string::npos) {
            return line.substr(at + 7);
        }
        if (firstLine.empty() && !line.empty()) {
            firstLine = line;
        }
    }
    if (!firstLine.empty()) {
        return firstLine;
    }
    return "the interpreter stopped with code " + std::to_string(code);
}

// One run of the interpreter from start to end, with what it printed and the pages it output.
struct Session {
    bool started = false;
    int code = 0;
    int pageCount = -1;
    CapturedOutput output;
};

void Run(std::vector<std::string> arguments, Session& session) {
    void* instance = nullptr;
    if (gsapi_new_instance(&instance, nullptr) < 0) {
        return;
    }
    session.started = true;
    gsapi_set_stdio_with_handle(instance, ReadNothing, Capture, Capture, &session.output);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    int code = gsapi_init_with_args(instance, static_cast<int>(argv.size()), argv.data());
    // Read before the device is closed: a PDF of no pages still gets a blank one then.
    int pages = 0;
    if (gsapi_get_param(instance, "PageCount", &pages, gs_spt_int) >= 0) {
        session.pageCount = pages;
    }
    const int exitCode = gsapi_exit(instance);
    if (code == gs_error_Quit) {
        code = 0;
    }
    session.code = code == 0 ? exitCode : code;
    gsapi_delete_instance(instance);
}

}  // namespace

std::string EscapeOutputName(const std::string& path) {
    std::string escaped;
    escaped.reserve(path.size());
    for (char c : path) {
        escaped += c;
        if (c == '%') {
            escaped += '%';
        }
    }
    return escaped;
}

InterpreterRun RunInterpreter(const std::string& inputFile, const std::string& outputFile,
                              long memoryMegabytes) {
    Session session;
    // The input follows "-f", so even a name that looks like an option is read as a file.
    Run({"nconvert", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dQUIET", "-sDEVICE=pdfwrite", "-dEPSCrop",
         "-K" + std::to_string(memoryMegabytes * 1024),
         "-sOutputFile=" + EscapeOutputName(outputFile), "-f", inputFile},
        session);
    InterpreterRun run;
    run.pageCount = session.pageCount;
    if (!session.started) {
        run.failure = "cannot start the PostScript interpreter";
    } else if (session.code < 0) {
        run.failure = DescribeFailure(session.output.text, session.code);
        run.outOfMemory =
            session.code == gs_error_VMerror || run.failure.compare(0, 8, "/VMerror") == 0;
    }
    return run;
}

bool PdfHasMarks(const std::string& pdfFile) {
    Session session;
    // The bounding-box device prints the box of each page's marks; an empty page gets 0 0 0 0.
    Run({"nconvert", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dQUIET", "-sDEVICE=bbox", "-f", pdfFile},
        session);
    if (!session.started || session.code < 0) {
        return true;  // cannot tell; the page is kept, as it always was
    }
    std::istringstream lines(session.output.text);
    std::string line;
    while (std::getline(lines, line)) {
        int left = 0, bottom = 0, right = 0, top = 0;
        if (std::sscanf(line.c_str(), "%%%%BoundingBox: %d %d %d %d", &left, &bottom, &right,
                        &top) == 4 &&
            right > left && top > bottom) {
            return true;
        }
    }
    return false;
}

}  // namespace nconvert
