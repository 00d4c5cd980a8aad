#pragma once

#include <sys/types.h>

#include <string>

namespace nconvert {

// Up to length bytes of the file open at descriptor, from offset on; fewer at its end or on a
// read error. The descriptor's own offset does not move.
std::string ReadAt(int descriptor, off_t offset, off_t length);

}  // namespace nconvert
