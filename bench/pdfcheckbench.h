#pragma once

#include <QList>

#include "bench/benchsupport.h"

namespace bench {

// The converter's check of a finished PDF, whose cross-reference table lists every object, at
// 200,000 objects against 20,000: the check must grow with the table, not faster.
QList<Row> PdfChecks(int repeats);

}  // namespace bench
