/*
 * Turns failures into a ReasonKind with words and a subject. For input, folder and PDF errors the
 * system error number picks the kind, and a full disk or a used-up quota overrides any of them.
 * For the interpreter, its error text picks the kind by the error's name. Kinds turn into their
 * fixed names and back through one table indexed by the enumeration's value. The report functions
 * print the single stderr line for a failure or a warning.
 */
#include "reasons.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace nconvert {

namespace {

// One row of the table that gives each kind its protocol name.
struct KindName {
    ReasonKind kind;
    const char* name;
};

// In the enumeration's order; the names are part of the engine protocol and never change.
constexpr KindName kKindNames[] = {
    {ReasonKind::None, ""},
    {ReasonKind::SyntaxError, "syntax-error"},
    {ReasonKind::UnknownCommand, "unknown-command"},
    {ReasonKind::ForbiddenFileAccess, "forbidden-file-access"},
    {ReasonKind::OutOfInterpreterMemory, "out-of-interpreter-memory"},
    {ReasonKind::ProgramError, "program-error"},
    {ReasonKind::ProgramFailed, "program-failed"},
    {ReasonKind::DrawsNoPages, "draws-no-pages"},
    {ReasonKind::InputEmpty, "input-empty"},
    {ReasonKind::InputNotRegular, "input-not-regular"},
    {ReasonKind::InputMissing, "input-missing"},
    {ReasonKind::InputForbidden, "input-forbidden"},
    {ReasonKind::InputUnreadable, "input-unreadable"},
    {ReasonKind::OutputFolderForbidden, "output-folder-forbidden"},
    {ReasonKind::OutputFolderMissing, "output-folder-missing"},
    {ReasonKind::OutputFolderReadOnly, "output-folder-read-only"},
    {ReasonKind::OutputFolderUnwritable, "output-folder-unwritable"},
    {ReasonKind::OutputIsFolder, "output-is-folder"},
    {ReasonKind::OutputFolderMoved, "output-folder-moved"},
    {ReasonKind::OutputIsInput, "output-is-input"},
    {ReasonKind::DiskFull, "disk-full"},
    {ReasonKind::QuotaUsedUp, "quota-used-up"},
    {ReasonKind::PdfUnwritable, "pdf-unwritable"},
    {ReasonKind::PdfIncomplete, "pdf-incomplete"},
    {ReasonKind::PdfNotOnDisk, "pdf-not-on-disk"},
    {ReasonKind::TimeLimit, "time-limit"},
    {ReasonKind::MemoryLimit, "memory-limit"},
    {ReasonKind::FileSizeLimit, "file-size-limit"},
    {ReasonKind::EndedFromOutside, "ended-from-outside"},
    {ReasonKind::ConverterCannotStart, "converter-cannot-start"},
    {ReasonKind::NoTemporaryFolder, "no-temporary-folder"},
    {ReasonKind::WallsUnavailable, "walls-unavailable"},
    {ReasonKind::WallsFailed, "walls-failed"},
    {ReasonKind::ConverterFailed, "converter-failed"},
    {ReasonKind::EmptyName, "empty-name"},
    {ReasonKind::InputChanged, "input-changed"},
    {ReasonKind::TemporaryFolderFull, "temporary-folder-full"},
    {ReasonKind::NameTooLong, "name-too-long"},
    {ReasonKind::NameRefused, "name-refused"},
    {ReasonKind::PdfLocked, "pdf-locked"},
};
// The assertion counts rows only; the lookup by index in ReasonKindName also needs each row at its
// enumerator's position.
static_assert(std::size(kKindNames) == size_t(ReasonKind::PdfLocked) + 1,
              "every kind has its name, in order");

// A full disk or a used-up quota is what the user must hear about, wherever it struck.
ReasonKind SpaceKind(int error, ReasonKind otherwise) {
    // CannotWriteInto and CannotWrite apply this last, so ENOSPC or EDQUOT wins over whatever kind
    // they chose.
    return error == ENOSPC   ? ReasonKind::DiskFull
           : error == EDQUOT ? ReasonKind::QuotaUsedUp
                             : otherwise;
}

// Only these four interpreter error names get their own kinds; any other name, "rangecheck" for
// one, becomes ProgramError with the name as subject.
ReasonKind InterpreterErrorKind(const std::string& name) {
    return name == "syntaxerror"         ? ReasonKind::SyntaxError
           : name == "undefined"         ? ReasonKind::UnknownCommand
           : name == "invalidfileaccess" ? ReasonKind::ForbiddenFileAccess
           : name == "VMerror"           ? ReasonKind::OutOfInterpreterMemory
                                         : ReasonKind::ProgramError;
}

}  // namespace

// Indexes the table directly, so kind must be one of the enumerators.
const char* ReasonKindName(ReasonKind kind) {
    return kKindNames[size_t(kind)].name;
}

// Searches the table in order and leaves kind untouched when no name matches.
bool ReasonKindFromName(const std::string& name, ReasonKind& kind) {
    for (const KindName& entry : kKindNames) {
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

Reason CannotReadInput(int error) {
    // Example: ENOENT gives InputMissing, EPERM gives InputForbidden, and EISDIR gives
    // InputUnreadable.
    const ReasonKind kind = error == ENOENT                     ? ReasonKind::InputMissing
                            : error == EACCES || error == EPERM ? ReasonKind::InputForbidden
                                                                : ReasonKind::InputUnreadable;
    return {kind, "cannot read the file: " + SystemErrorText(error), SystemErrorText(error)};
}

Reason CannotWriteInto(const std::string& folder, int error) {
    ReasonKind kind = ReasonKind::OutputFolderUnwritable;
    // ENAMETOOLONG matches none of the errors below, so NameTooLong survives the chain; EROFS, for
    // one, gives OutputFolderReadOnly.
    if (error == ENAMETOOLONG) {
        kind = ReasonKind::NameTooLong;
    }
    if (error == EACCES || error == EPERM) {
        kind = ReasonKind::OutputFolderForbidden;
    } else if (error == ENOENT || error == ENOTDIR) {
        kind = ReasonKind::OutputFolderMissing;
    } else if (error == EROFS) {
        kind = ReasonKind::OutputFolderReadOnly;
    }
    // The subject is the folder, so a caller can name it in its own words.
    return {SpaceKind(error, kind), "cannot write into " + folder + ": " + SystemErrorText(error),
            folder};
}

Reason CannotWrite(const std::string& path, int error) {
    return {SpaceKind(error,
                      error == ENAMETOOLONG ? ReasonKind::NameTooLong : ReasonKind::PdfUnwritable),
            "cannot write " + path + ": " + SystemErrorText(error), path};
}

Reason CannotStartConversion(int error) {
    return {ReasonKind::ConverterCannotStart,
            "cannot start the conversion: " + SystemErrorText(error),
            {}};
}

Reason StopReason(int signal) {
    return {ReasonKind::EndedFromOutside, "stopped by " + SignalText(signal), {}};
}

Reason InterpreterFailure(const std::string& text) {
    // Example: in "/undefined in foo" the first blank is at 10, so substr(1, 9) gives "undefined"
    // and the kind UnknownCommand. With no blank the name runs to the end, and a lone "/" falls
    // through to ProgramFailed.
    if (text.size() > 1 && text[0] == '/') {
        const size_t end = text.find_first_of(" \t", 1);
        const std::string name = text.substr(1, end == std::string::npos ? end : end - 1);
        return {InterpreterErrorKind(name), text, name};
    }
    return {ReasonKind::ProgramFailed, text, {}};
}

int ReportFailure(const std::string& input, const std::string& reason) {
    std::fprintf(stderr, "nconvert: %s: %s\n", input.c_str(), reason.c_str());
    return 1;
}

void ReportWarning(const std::string& input, const std::string& warning) {
    std::fprintf(stderr, "nconvert: %s: warning: %s\n", input.c_str(), warning.c_str());
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

std::string SignalText(int signal) {
    // Both are glibc calls. When the abbreviation is null (an unknown number), the text stays
    // "signal N"; the description is added only when there is one. Example: 15 gives "signal 15
    // (SIGTERM: Terminated)".
    const char* abbreviation = ::sigabbrev_np(signal);
    const char* description = ::strsignal(signal);
    std::string text = "signal " + std::to_string(signal);
    if (abbreviation != nullptr) {
        text += std::string(" (SIG") + abbreviation;
        text += description != nullptr ? std::string(": ") + description + ")" : ")";
    }
    return text;
}

}  // namespace nconvert
