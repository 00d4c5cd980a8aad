#pragma once

// What the batch engine (nconvert --batch) and the program driving it say to each other, over
// the engine's standard input (requests) and standard output (everything else). Paths may hold
// any byte but NUL, line breaks included, so every message is a run of fields, each ended by a
// NUL byte.
//
// Greeting, written once the interpreter has started, before any result:
//     "nconvert-engine" NUL  "1" NUL  JOBS NUL
//   1 is the protocol's version; JOBS, in decimal, how many jobs the engine converts at once.
//   An engine that cannot start writes no greeting: it names the reason on standard error and
//   ends with exit code 1.
//
// Request, one per job, in any number and at any time:
//     ID NUL  OUTPUT NUL  INPUT NUL
//   ID is the caller's name for the job (any text but NUL), echoed in the job's result.
//   OUTPUT and INPUT are what the single-file command line takes after "-o": the PDF to write
//   and the PostScript or EPS file to convert, relative to the engine's working folder unless
//   absolute; an empty one fails the job. Jobs start in the order they arrive, as soon as
//   fewer than JOBS are running; each runs in its own copy of the started interpreter.
//
// Result, one per request, in the order the jobs end:
//     ID NUL  CODE NUL  KIND NUL  SUBJECT NUL  COUNT NUL  LINE NUL ...(COUNT lines)
//   CODE is "0" when the PDF is in place and "1" when the job failed; KIND and SUBJECT say why
//   it failed (ReasonKindName in reasons.h and Reason::subject; both empty after a success);
//   COUNT, in decimal, the number of LINE fields that follow. After a failure there is one
//   line, the reason (as the single-file command line prints it after "nconvert: INPUT: ");
//   after a success one line for each warning (as it prints after "nconvert: INPUT:
//   warning: "), often none. The single-file command line writes the same fields from CODE
//   on to standard output when its environment holds NCONVERT_RESULT_ON_STDOUT=1.
//
// End: when standard input ends, the engine finishes every job it has received, answers each,
// removes what it made and exits with code 0 (2 when a request was malformed; those bytes and
// everything after them are ignored). SIGTERM, SIGHUP and SIGINT stop the running jobs the way
// they stop the single-file command line: each is answered "stopped by signal ...", jobs not
// yet started are answered the same, nothing half-made is left, and the engine then ends by
// that signal. Two jobs writing the same PDF may run at once without harm (each writes its own
// partial file; the one that ends last gives the PDF), but which one wins is then a matter of
// timing: a caller that cares sends the later one after the earlier one's result.
//
// Limits: the NCONVERT_CPU_SECONDS, NCONVERT_MEMORY_MB and NCONVERT_FILE_MB of the engine's
// environment hold for every job, each job counted on its own.
//
// For the caller: a caller that sends a job only while fewer than JOBS of its jobs are
// unanswered knows that each job starts as it is sent. A caller that dies closes its end of
// standard input, which ends the engine as above; an engine that is killed outright cannot
// answer, but its jobs still stop and remove what they made.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reasons.h"

namespace nconvert {

inline constexpr char kEngineGreeting[] = "nconvert-engine";
inline constexpr char kEngineProtocolVersion[] = "2";
// The most jobs an engine converts at once.
inline constexpr int kMaxEngineJobs = 256;
// A result never holds more lines than a conversion gives warnings; this bounds a damaged one.
inline constexpr int kMaxResultLines = 10000;
inline constexpr char kResultOnStdoutVariable[] = "NCONVERT_RESULT_ON_STDOUT";

struct JobRequest {
    std::string id;
    std::string output;
    std::string input;
};

// How a job ended: everything of a result but its ID.
struct JobOutcome {
    // Empty when the PDF is in place.
    Reason failure;
    // After a success, what the user should know about the PDF.
    std::vector<std::string> warnings;

    bool converted() const { return failure.empty(); }
    int exitCode() const { return converted() ? 0 : 1; }
};

// Collects the requests out of whatever bytes arrive on standard input.
class RequestReader {
public:
    // Adds bytes as they were read. False once a field is longer than any path can be, after
    // which the stream cannot be trusted and nothing more is taken.
    bool Append(const char* data, size_t length);
    // Takes the next complete request out; false when none has arrived whole.
    bool Next(JobRequest& request);
    // Whether bytes of a request that is not complete are waiting.
    bool HasPartialRequest() const { return !fields_.empty() || !buffer_.empty(); }

private:
    std::string buffer_;
    std::vector<std::string> fields_;
    bool failed_ = false;
};

std::string EncodeGreeting(int jobs);
// CODE NUL KIND NUL SUBJECT NUL COUNT NUL LINE NUL ...: the outcome part of a result.
std::string EncodeOutcome(const JobOutcome& outcome);
std::string EncodeResult(const std::string& id, const JobOutcome& outcome);

// Reading what arrives: a message at the front of the bytes is Whole (and `used` says how many
// bytes it took), Incomplete while more bytes may complete it, or Malformed: no more bytes can
// make it a message, and the stream is not to be trusted.
enum class Decoded { Incomplete, Malformed, Whole };
// The greeting; jobs is its JOBS, from 1 to kMaxEngineJobs.
Decoded DecodeGreeting(std::string_view bytes, size_t& used, int& jobs);
Decoded DecodeResult(std::string_view bytes, size_t& used, std::string& id, JobOutcome& outcome);
// An outcome that is the whole of bytes (a job process's report, a single conversion's
// standard output); false when it is anything else.
bool DecodeOutcome(std::string_view bytes, JobOutcome& outcome);

}  // namespace nconvert
