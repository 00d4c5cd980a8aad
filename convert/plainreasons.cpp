/*
 * Turns a JobResult into the sentence shown to the user. A kind the converter reported maps to
 * fixed English words, with the failure's subject placed where the words hold %1. A result with no
 * kind keeps its reason text unchanged, which holds the run's own words.
 */
#include "convert/plainreasons.h"

namespace {

using nconvert::ReasonKind;

// The words for a kind; %1 takes the reason's subject. Every kind has words: the switch names
// each one, so a kind added to the converter without words here is a compiler warning, and the
// test over the converter's real failures fails.
const char* WordsFor(ReasonKind kind) {
    switch (kind) {
        case ReasonKind::SyntaxError:
            // The two damaged-file kinds share their opening words and differ only in the
            // brackets.
            return "not PostScript, or damaged (syntax error)";
        case ReasonKind::UnknownCommand:
            return "not PostScript, or damaged (unknown command)";
        case ReasonKind::ForbiddenFileAccess:
            return "it tried to read or write other files, which is not allowed";
        case ReasonKind::OutOfInterpreterMemory:
            return "it needs more memory than the converter has";
        case ReasonKind::ProgramError:
            // ProgramError puts the subject in brackets; ProgramFailed says the same without one.
            return "the PostScript program stopped with an error (%1)";
        case ReasonKind::ProgramFailed:
            return "the PostScript program stopped with an error";
        case ReasonKind::DrawsNoPages:
            return "it draws no pages";
        case ReasonKind::InputEmpty:
            return "the file is empty";
        case ReasonKind::InputNotRegular:
            return "it is not a file but a folder, device or pipe";
        case ReasonKind::InputMissing:
            return "the file no longer exists";
        case ReasonKind::InputForbidden:
            return "no permission to read the file";
        case ReasonKind::InputUnreadable:
            return "the file could not be read (%1)";
        case ReasonKind::OutputFolderForbidden:
            // The output-folder kinds place the subject where a folder is named, e.g. "no
            // permission to write in /data/out".
            return "no permission to write in %1";
        case ReasonKind::OutputFolderMissing:
            return "the folder %1 does not exist";
        case ReasonKind::OutputFolderReadOnly:
            return "%1 is on a read-only disk";
        case ReasonKind::OutputFolderUnwritable:
            return "cannot write in %1";
        case ReasonKind::OutputIsFolder:
            return "a folder has the name the PDF needs";
        case ReasonKind::OutputFolderMoved:
            return "the folder %1 was moved or removed while the file was converted";
        case ReasonKind::OutputIsInput:
            // Takes no subject, so the words are used as they are.
            return "its PDF would replace the file itself";
        case ReasonKind::DiskFull:
            return "the disk is full";
        case ReasonKind::QuotaUsedUp:
            return "your disk quota is used up";
        case ReasonKind::PdfUnwritable:
            return "the PDF could not be written";
        case ReasonKind::PdfIncomplete:
            return "the PDF came out incomplete";
        case ReasonKind::PdfNotOnDisk:
            return "the PDF was written but may not be safely on disk";
        case ReasonKind::TimeLimit:
            // The subject stands after "more than" and before " s", so subject "60" gives "it took
            // too long (more than 60 s)"; the two limits below work the same way in MB.
            return "it took too long (more than %1 s)";
        case ReasonKind::MemoryLimit:
            return "it needed too much memory (more than %1 MB)";
        case ReasonKind::FileSizeLimit:
            return "its PDF grew too large (%1 MB)";
        case ReasonKind::EndedFromOutside:
            return "the conversion was ended from outside";
        case ReasonKind::ConverterCannotStart:
            return "the converter could not start";
        case ReasonKind::NoTemporaryFolder:
            return "the converter could not make its temporary folder";
        case ReasonKind::WallsUnavailable:
            // The two literals are joined into one string, which names the environment variable
            // whose value 1 forbids converting without the walls.
            return "this computer cannot wall the conversion off from your other files, and "
                   "NCONVERT_REQUIRE_CONFINEMENT=1 forbids converting without that";
        case ReasonKind::WallsFailed:
            return "the converter could not wall the conversion off from your other files";
        case ReasonKind::ConverterFailed:
            return "the converter failed";
        case ReasonKind::EmptyName:
            return "the file or its PDF has no name";
        case ReasonKind::InputChanged:
            return "the file changed while it was converted";
        case ReasonKind::TemporaryFolderFull:
            // The subject fills the temporary folder's place in the sentence.
            return "the temporary folder %1 is full";
        case ReasonKind::NameTooLong:
            return "the name is too long for the disk";
        case ReasonKind::NameRefused:
            return "the disk does not accept the name %1";
        case ReasonKind::PdfLocked:
            return "the PDF %1 cannot be changed";
        // None has no words, and with no default case any value outside the listed kinds also
        // reaches the nullptr below.
        case ReasonKind::None:
            break;
    }
    return nullptr;
}

}  // namespace

QString PlainReason(const JobResult& result) {
    const char* words = WordsFor(result.kind);
    if (words == nullptr) {
        // No words means no kind, so the reason is shown as the run or converter wrote it.
        return result.reason;
    }
    const QString plain = QString::fromUtf8(words);
    // QString::arg on text without %1 leaves it unchanged and prints a warning, so only words with
    // the marker take the subject; OutputFolderMissing with "/data/out" gives "the folder
    // /data/out does not exist".
    return plain.contains(QStringLiteral("%1")) ? plain.arg(result.subject) : plain;
}
