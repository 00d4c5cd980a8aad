#pragma once

#include <QList>

#include "bench/benchsupport.h"

// What walling each conversion off costs: the same conversions confined and unconfined (the
// converter the tests use, whose walls can be taken down), through the batch engine one job
// at a time and through the single-file command line, interleaved in one run.
namespace bench {

QList<Row> ConfinementCosts(int repeats);

}  // namespace bench
