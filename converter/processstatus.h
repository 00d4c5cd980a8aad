#pragma once

namespace nconvert {

// The number the kernel gives for field ("VmData", "Threads") in /proc/self/status, without its
// unit; 0 when the field or the file cannot be read.
unsigned long ProcessStatusNumber(const char* field);

}  // namespace nconvert
