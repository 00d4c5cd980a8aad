#include "interpreter.h"

#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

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

std::string RunInterpreter(const std::string& inputFile, const std::string& outputFile) {
    void* instance = nullptr;
    if (gsapi_new_instance(&instance, nullptr) < 0) {
        return "cannot start the PostScript interpreter";
    }
    CapturedOutput output;
    gsapi_set_stdio_with_handle(instance, ReadNothing, Capture, Capture, &output);

    std::vector<std::string> arguments = {
        "nconvert", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dQUIET", "-sDEVICE=pdfwrite", "-dEPSCrop",
        "-sOutputFile=" + EscapeOutputName(outputFile),
        // The input follows "-f", so even a name that looks like an option is read as a file.
        "-f", inputFile};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    int code = gsapi_init_with_args(instance, static_cast<int>(argv.size()), argv.data());
    const int exitCode = gsapi_exit(instance);
    if (code == gs_error_Quit) {
        code = 0;
    }
    if (code == 0) {
        code = exitCode;
    }
    gsapi_delete_instance(instance);
    return code < 0 ? DescribeFailure(output.text, code) : std::string();
}

}  // namespace nconvert
