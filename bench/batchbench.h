#pragma once

#include <QList>
#include <QString>

#include "bench/benchsupport.h"

// A conversion run through the window, which converts several files at once in the
// converter's batch engine, against the public tools run once per file and GNU parallel; the
// same on one processor; figures painted in CMYK; one long document against gs alone; how far
// the run and each job are from the interpreter's own work; and the memory a whole run takes.
namespace bench {

QList<Row> BatchRuns(int repeats);

// Child modes of the benchmark program, started by BatchRuns; each prints its figures.
// Pinned to one processor by its parent: a window run and a ps2pdf loop over the folder.
int OneProcessorChild(const QString& folder);
// The window with the folder's files in its list, converting them: through its own run when
// jobs is 0, else through the run's dispatcher with that many jobs at once.
int RunMemoryChild(const QString& folder, int jobs);

// Runs one window over files small files, runs times, and prints after each run the heap in
// use and the resident size, in kB.
void RepeatedRuns(int runs, int files);

}  // namespace bench
