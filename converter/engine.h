#pragma once

namespace nconvert {

// How many jobs the engine runs at once unless told: the processors this process may run on
// (so "taskset -c 0" gives 1), at least 1.
int DefaultJobCount();

// nconvert --batch: starts the interpreter once, then converts the jobs that arrive on
// standard input, up to jobs of them at once, each in a copy of the started interpreter, and
// answers each on standard output (engineprotocol.h). Returns the exit code.
int RunEngine(int jobs);

}  // namespace nconvert
