#include "joblist/samples.h"

namespace samples {

void RecordSampleListIfMissing() {}

}  // namespace samples
