#pragma once

namespace samples {

// When "Snapshot" reads as empty, records the list of bundled sample files.
void RecordSampleListIfMissing();

}  // namespace samples
