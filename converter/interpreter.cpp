#include "interpreter.h"

#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "buildswitches.h"
#include "descriptorio.h"
#include "disktrouble.h"
#include "interpreterpaths.h"
#include "pdfdevice.h"
#include "textline.h"
#include "warnings.h"

namespace nconvert {

namespace {

// The unfinished last line of one output stream is kept up to this length.
constexpr size_t kMaxLineLength = 4096;

// Everything the interpreter prints is kept here rather than shown, so that a failure can be
// told in one line; each line printed while the input runs is also looked at for warnings.
struct CapturedOutput {
    std::string text;
    static constexpr size_t kLimit = 64 * 1024;
    // Where in text the input's run began; what comes before is the interpreter's start-up.
    size_t inputStart = std::string::npos;
    bool readingInput = false;
    // The line each stream (output, errors) is in the middle of.
    std::string partialLines[2];
    WarningList warnings;

    void BeginInput() {
        inputStart = text.size();
        readingInput = true;
    }
    void Append(int stream, const char* data, size_t length) {
        if (text.size() < kLimit) {
            text.append(data, length);
        }
        if (readingInput) {
            SplitLines(partialLines[stream], data, length);
        }
    }
    void EndInput() {
        for (std::string& line : partialLines) {
            if (!line.empty()) {
                warnings.AddFromInterpreterLine(line);
                line.clear();
            }
        }
        readingInput = false;
    }

private:
    void SplitLines(std::string& line, const char* data, size_t length) {
        for (size_t at = 0; at < length; ++at) {
            if (data[at] == '\n') {
                warnings.AddFromInterpreterLine(line);
                line.clear();
            } else if (line.size() < kMaxLineLength) {
                line += data[at];
            }
        }
    }
};

int GSDLLCALL ReadNothing(void*, char*, int) {
    return 0;
}

int GSDLLCALL CaptureOutput(void* handle, const char* data, int length) {
    static_cast<CapturedOutput*>(handle)->Append(0, data, static_cast<size_t>(length));
    return length;
}

int GSDLLCALL CaptureErrors(void* handle, const char* data, int length) {
    static_cast<CapturedOutput*>(handle)->Append(1, data, static_cast<size_t>(length));
    return length;
}

// The interpreter reports "Error: /name in operator"; that line says the most. Without one,
// the first line the input's run printed that is not a note on the interpreter's progress.
Reason DescribeFailure(const CapturedOutput& output, int code) {
    std::istringstream lines(output.text);
    std::string line, firstLine;
    size_t lineStart = 0;
    while (std::getline(lines, line)) {
        const bool fromInput = lineStart >= output.inputStart;
        lineStart += line.size() + 1;
        line = Trimmed(line);
        const auto at = line.find("Error: /");
        if (at != std::string::npos) {
            return InterpreterFailure(line.substr(at + 7));
        }
        if (firstLine.empty() && fromInput && !line.empty() && !IsInterpreterNote(line)) {
            firstLine = line;
        }
    }
    if (!firstLine.empty()) {
        return InterpreterFailure(firstLine);
    }
    return {ReasonKind::ConverterFailed,
            "the interpreter stopped with code " + std::to_string(code),
            {}};
}

// The failure of closing the PDF writer, told as the interpreter tells an error ("/ioerror
// ..."), so that it is explained as any other: a full disk as such.
Reason ClosingFailure(int code) {
    static const char* const kErrorNames[] = {LEVEL1_ERROR_NAMES, LEVEL2_ERROR_NAMES};
    const size_t index = size_t(-code - 1);
    if (code < 0 && index < std::size(kErrorNames)) {
        return InterpreterFailure("/" + std::string(kErrorNames[index]) + " in closing the PDF");
    }
    return {ReasonKind::ConverterFailed,
            "the interpreter stopped with code " + std::to_string(code) + " closing the PDF",
            {}};
}

// One interpreter from start to end, with what it printed and the pages it output.
struct Session {
    void* instance = nullptr;
    bool started = false;
    int code = 0;
    int pageCount = -1;
    // The run failed while its temporary folder took no more bytes.
    bool temporaryFolderFull = false;
    // The run's failure is the closing of the PDF writer's, which prints nothing of its own.
    bool closingFailed = false;
    CapturedOutput output;
    // What it was started with.
    long memoryMegabytes = 0;
    std::string temporaryFolder;
};

// The interpreter this process started, ready for a conversion; copied with the process.
Session* startedSession = nullptr;
// The descriptors it opened while it started.
std::vector<int> startedSessionDescriptors;

// The interpreter keeps to its own file rules (only where a test has taken them down does it
// run without).
const char* FileChecksArgument() {
    return CurrentBuildSwitches().interpreterChecksFiles ? "-dSAFER" : "-dNOSAFER";
}

// Ends the interpreter, the run that ended with code having come first.
void End(Session& session, int code) {
    // Read before the device is closed: a PDF of no pages still gets a blank one then.
    int pages = 0;
    if (gsapi_get_param(session.instance, "PageCount", &pages, gs_spt_int) >= 0) {
        session.pageCount = pages;
    }
    const int exitCode = gsapi_exit(session.instance);
    session.output.EndInput();
    if (code == gs_error_Quit) {
        code = 0;
    }
    session.code = code == 0 ? exitCode : code;
    gsapi_delete_instance(session.instance);
    session.instance = nullptr;
}

// Starts the interpreter with arguments, which name no file. When it cannot start, the
// session says why and holds no interpreter.
void Start(std::vector<std::string> arguments, Session& session) {
    if (gsapi_new_instance(&session.instance, nullptr) < 0) {
        session.instance = nullptr;
        return;
    }
    session.started = true;
    gsapi_set_stdio_with_handle(session.instance, ReadNothing, CaptureOutput, CaptureErrors,
                                &session.output);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    const int code =
        gsapi_init_with_args(session.instance, static_cast<int>(argv.size()), argv.data());
    if (code != 0) {
        End(session, code);
    }
}

// Runs inputFile after program and returns the interpreter's code. The file is handed over on
// its own, never as an argument, so no name can pass for an option.
int RunDocument(Session& session, const std::string& program, const std::string& inputFile) {
    int exitCode = 0;
    int code =
        program.empty() ? 0 : gsapi_run_string(session.instance, program.c_str(), 0, &exitCode);
    if (code == 0) {
        session.output.BeginInput();
        code = gsapi_run_file(session.instance, inputFile.c_str(), 0, &exitCode);
    }
    // Asked before the end, which removes the interpreter's files and so makes room again.
    session.temporaryFolderFull = code < 0 && FolderIsFull(CurrentTemporaryFolder());
    return code;
}

void RunAndEnd(Session& session, const std::string& program, const std::string& inputFile) {
    End(session, RunDocument(session, program, inputFile));
}

// A text parameter of the device in use; empty when it has none.
std::string DeviceText(void* instance, const char* name) {
    const int size = gsapi_get_param(instance, name, nullptr, gs_spt_string);
    if (size <= 0) {
        return {};
    }
    std::string value(size_t(size), '\0');
    if (gsapi_get_param(instance, name, value.data(), gs_spt_string) < 0) {
        return {};
    }
    value.resize(std::strlen(value.c_str()));
    return value;
}

// Whether the document left in force what the device program set up: the job's own PDF writer
// (the very device, not a copy of it writing the same file) and the page end it began with
// (the full end deactivates the device, which runs the page end once more and may output one
// more page). Asked in PostScript after the document, whose names could hide the operators;
// whatever such a document gets wrong is the full end, or its own PDF.
bool DocumentLeftOwnWriter(Session& session) {
    static const char kCheck[] =
        "currentdevice userdict /.nconvertWriter get ne "
        "currentpagedevice /EndPage get userdict /.nconvertEndPage get ne or { quit } if";
    int exitCode = 0;
    return gsapi_run_string(session.instance, kCheck, 0, &exitCode) == 0;
}

// Finishes the PDF without ending the interpreter, for a process that ends next. Giving the
// PDF writer another output file closes it, which writes all that ending the interpreter would
// have made it write (the last page, the fonts, the cross-reference table); what is spared is
// the interpreter's own tidying up, its final garbage collection and restore, which touches
// much of the memory the process inherited. Only after a run that succeeded and output pages,
// and only when the document left the job's own PDF writer in use as it found it: a document
// that set up a device of its own leaves ours waiting for the full end to close it, and a run
// without pages has its PDF looked at by another interpreter in this process. False when it
// does not apply; the caller then ends the interpreter in full.
bool EndByClosingPdf(Session& session, int runCode, const std::string& outputName) {
    const std::string scratchFolder = CurrentTemporaryFolder();
    int pages = 0;
    if (runCode != 0 || scratchFolder.empty() ||
        gsapi_get_param(session.instance, "PageCount", &pages, gs_spt_int) < 0 || pages <= 0 ||
        DeviceText(session.instance, "Name") != "pdfwrite" ||
        DeviceText(session.instance, "OutputFile") != outputName) {
        return false;
    }
    // Asked also where a test build takes the full end instead, so that both ends follow the
    // same run: what the question allocates can change the order in which the writer puts out
    // a PDF's fonts.
    if (!DocumentLeftOwnWriter(session) || !CurrentBuildSwitches().quickEnd) {
        return false;
    }
    // The writer opens again on the new file in the private temporary folder, which goes with
    // it. An error is the run's, as the full end would have made it: the closing's own, or,
    // rarely, the reopening's after a good closing (the temporary folder full by then).
    const std::string next = EscapeOutputName(scratchFolder + "/finished.pdf");
    const int code = gsapi_set_param(session.instance, "OutputFile", next.c_str(), gs_spt_string);
    session.pageCount = pages;
    session.output.EndInput();
    session.code = code < 0 ? code : 0;
    session.closingFailed = code < 0;
    return true;
}

// What start-up would have done with the PDF writer named on the command line and that needs
// no open device: the PDF writer is the device a document gets when it asks for a new page
// device after leaving the page (nulldevice), and the text of glyphs is known by their names.
void CompleteStartup(Session& session) {
    gsapi_set_param(session.instance, ".defaultdevicename", "pdfwrite", gs_spt_name);
    gsapi_set_param(session.instance, "DEVICE", "pdfwrite", gs_spt_string);
    int exitCode = 0;
    const int code = gsapi_run_string(session.instance, kStartupCompletionProgram, 0, &exitCode);
    if (code != 0) {
        End(session, code);
    }
}

// An interpreter ready for a conversion, which runs with its device still to be chosen.
std::unique_ptr<Session> StartForConversion(long memoryMegabytes,
                                            const std::string& temporaryFolder) {
    auto session = std::make_unique<Session>();
    session->memoryMegabytes = memoryMegabytes;
    session->temporaryFolder = temporaryFolder;
    const TemporaryFolderNamed named(temporaryFolder);
    // Not quiet: the interpreter then names each font it substitutes, which becomes a warning.
    Start({"nconvert", FileChecksArgument(), "-dNOPAUSE",
           // A device that opens no file; the PDF writer takes its place (pdfdevice.h).
           "-sDEVICE=bbox", "-dNOOUTERSAVE",
           // The start-up device's paper; each conversion gives the PDF writer the page a
           // document that sets none gets (papersize.h). An EPS figure's page is its bounding
           // box.
           "-sPAPERSIZE=a4", "-dEPSCrop",
           // Every font goes into the PDF, so that it prints the same everywhere; only the
           // characters used, to keep the file small. The standard fonts are otherwise left out.
           "-dEmbedAllFonts=true", "-dSubsetFonts=true",
           "-K" + std::to_string(memoryMegabytes * 1024)},
          *session);
    if (session->instance != nullptr) {
        CompleteStartup(*session);
    }
    return session;
}

// The interpreter this process started, if it fits; else one started now.
std::unique_ptr<Session> SessionForConversion(long memoryMegabytes) {
    if (startedSession != nullptr && startedSession->memoryMegabytes == memoryMegabytes) {
        std::unique_ptr<Session> session(startedSession);
        startedSession = nullptr;
        return session;
    }
    StopInterpreter();
    return StartForConversion(memoryMegabytes, CurrentTemporaryFolder());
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

bool StartInterpreter(long memoryMegabytes, const std::string& temporaryFolder) {
    StopInterpreter();
    const std::vector<int> before = OpenDescriptors();
    std::unique_ptr<Session> session = StartForConversion(memoryMegabytes, temporaryFolder);
    if (session->instance == nullptr) {
        return false;
    }
    startedSession = session.release();
    for (const int descriptor : OpenDescriptors()) {
        if (std::find(before.begin(), before.end(), descriptor) == before.end()) {
            startedSessionDescriptors.push_back(descriptor);
        }
    }
    return true;
}

bool WarmColourTransforms(ColourFamily family) {
    if (startedSession == nullptr || !CurrentBuildSwitches().warmColours) {
        return false;
    }
    // A colour of each kind painted on a raster device of the PDF writer's colour profile; the
    // interpreter keeps each colour transform it builds for the next use. The device stays
    // with the interpreter, so its page is a point: every copy's memory limit counts what it
    // holds. Only the graphics state is saved around it: a save and restore of memory would
    // change the order in which the copies later write a PDF's fonts. A failure is caught and
    // costs only the time.
    static const char kGrayAndRgb[] = "0.5 setgray 0 0 1 1 rectfill 1 0 0 setrgbcolor";
    static const char kCmyk[] = "0 1 0 0 setcmykcolor";
    // A copy of the device, so that the one a document finds keeps its own page.
    static const char kDevice[] =
        "mark /PageSize [1 1] /ppmraw finddevice copydevice putdeviceprops setdevice ";
    const std::string program = std::string("gsave mark { ") + kDevice +
                                (family == ColourFamily::GrayAndRgb ? kGrayAndRgb : kCmyk) +
                                " 0 0 1 1 rectfill } stopped cleartomark grestore clear";
    int exitCode = 0;
    return gsapi_run_string(startedSession->instance, program.c_str(), 0, &exitCode) == 0;
}

const std::vector<int>& StartedInterpreterDescriptors() {
    return startedSessionDescriptors;
}

void StopInterpreter() {
    if (startedSession != nullptr) {
        End(*startedSession, 0);
        delete startedSession;
        startedSession = nullptr;
        startedSessionDescriptors.clear();
    }
}

InterpreterRun RunInterpreter(const std::string& inputFile, const std::string& outputFile,
                              const InterpreterSettings& settings) {
    std::unique_ptr<Session> session = SessionForConversion(settings.memoryMegabytes);
    if (session->instance != nullptr) {
        MoveTemporaryFolder(session->instance, session->temporaryFolder, CurrentTemporaryFolder());
        PermitOutputFile(session->instance, outputFile);
        const Reason refusal = settings.beforeDocument ? settings.beforeDocument() : Reason{};
        if (!refusal.empty()) {
            End(*session, 0);
            return {refusal, false, false, -1, {}};
        }
        const std::string outputName = EscapeOutputName(outputFile);
        const int code = RunDocument(
            *session, PdfDeviceProgram(outputName, settings.encapsulated, settings.pageSize),
            inputFile);
        if (!settings.processEndsNext || !EndByClosingPdf(*session, code, outputName)) {
            End(*session, code);
        }
    }
    InterpreterRun run;
    run.pageCount = session->pageCount;
    run.temporaryFolderFull = session->temporaryFolderFull;
    run.warnings = session->output.warnings.items();
    if (!session->started) {
        run.failure = {
            ReasonKind::ConverterCannotStart, "cannot start the PostScript interpreter", {}};
    } else if (session->code < 0) {
        run.failure = session->closingFailed ? ClosingFailure(session->code)
                                             : DescribeFailure(session->output, session->code);
        run.outOfMemory = session->code == gs_error_VMerror ||
                          run.failure.kind == ReasonKind::OutOfInterpreterMemory;
    }
    return run;
}

bool PdfHasMarks(const std::string& pdfFile) {
    Session session;
    // The bounding-box device prints the box of each page's marks; an empty page gets 0 0 0 0.
    Start({"nconvert", FileChecksArgument(), "-dNOPAUSE", "-dQUIET", "-sDEVICE=bbox"}, session);
    if (session.instance != nullptr) {
        RunAndEnd(session, {}, pdfFile);
    }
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
