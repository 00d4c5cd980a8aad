#pragma once

#include <string>

namespace nconvert {

// Why a job was not converted, as a kind a program can act on. The converter's own words
// (Reason::text) name the details for a person reading the command line; callers that tell a
// user in other words choose them by the kind, so that no caller parses the converter's text.
// Each kind travels by its name (ReasonKindName), which stays fixed across versions.
enum class ReasonKind {
    None,  // no failure: the PDF is in place
    // The document's PostScript program.
    SyntaxError,
    UnknownCommand,
    ForbiddenFileAccess,
    OutOfInterpreterMemory,
    ProgramError,   // any other error the interpreter names; the subject is its name
    ProgramFailed,  // the interpreter stopped without naming an error
    DrawsNoPages,
    // The input file.
    InputEmpty,
    InputNotRegular,
    InputMissing,
    InputForbidden,
    InputUnreadable,
    // The output folder and the PDF; the subject is the folder or the PDF.
    OutputFolderForbidden,
    OutputFolderMissing,
    OutputFolderReadOnly,
    OutputFolderUnwritable,
    OutputIsFolder,
    OutputFolderMoved,
    OutputIsInput,
    DiskFull,
    QuotaUsedUp,
    PdfUnwritable,
    PdfIncomplete,
    PdfNotOnDisk,
    // The limits one conversion keeps to; the subject is the limit.
    TimeLimit,
    MemoryLimit,
    FileSizeLimit,
    // The converter itself.
    EndedFromOutside,
    ConverterCannotStart,
    NoTemporaryFolder,
    WallsUnavailable,
    WallsFailed,
    ConverterFailed,
    EmptyName,
    // Disks that misbehave (kinds added later keep their place after the earlier ones).
    InputChanged,
    TemporaryFolderFull,  // the subject is the folder
    NameTooLong,          // the subject is the name
    NameRefused,          // the subject is the name
    PdfLocked,            // the subject is the PDF
};

struct Reason {
    ReasonKind kind = ReasonKind::None;
    // The converter's words, printed after "nconvert: INPUT: ".
    std::string text;
    // What the words of a caller name besides the kind: a folder, a limit, an error's name.
    std::string subject;

    bool empty() const { return kind == ReasonKind::None; }
};

// The fixed name of a kind ("syntax-error"); and the kind a name stands for, false when the
// name is none (a newer converter's kind, or bytes that are not a kind at all).
const char* ReasonKindName(ReasonKind kind);
bool ReasonKindFromName(const std::string& name, ReasonKind& kind);

// The reasons made in more than one place, words and kind together.
// "cannot read the file: ERROR"; the subject is the error's own words.
Reason CannotReadInput(int error);
// "cannot write into FOLDER: ERROR".
Reason CannotWriteInto(const std::string& folder, int error);
// "cannot write PATH: ERROR".
Reason CannotWrite(const std::string& path, int error);
// "cannot start the conversion: ERROR".
Reason CannotStartConversion(int error);
// "stopped by signal ..." for a stop signal the conversion received.
Reason StopReason(int signal);
// What the interpreter said when it stopped: "/name in operator" names an error, anything
// else is the first thing it printed.
Reason InterpreterFailure(const std::string& text);

// Prints the one line a failure is reported with, "nconvert: INPUT: reason", and returns the
// exit code of a failed conversion.
int ReportFailure(const std::string& input, const std::string& reason);

// Prints "nconvert: INPUT: warning: text", one line for each warning of a conversion that
// succeeded.
void ReportWarning(const std::string& input, const std::string& warning);

// The system's own text for an error number.
std::string SystemErrorText(int error);

// "signal 9 (SIGKILL: Killed)": the number, the name and what it means.
std::string SignalText(int signal);

}  // namespace nconvert
