#pragma once

#include <QString>

#include "convert/jobresult.h"

// The converter says why a file failed in its own terms ("/syntaxerror in --token--",
// "cannot write into /out: Permission denied"). These are the same reasons in words a user
// understands without knowing PostScript or the system's error names, chosen by the reason's
// kind. A failure the run tells in its own words is returned as it is.
QString PlainReason(const JobResult& result);
