#ifndef STOREDRECORDING_H
#define STOREDRECORDING_H

#include "common/SampleInfo.h"

// A recording the project holds, as its station's "config.ini" describes it, and whether its
// start is the instrument's own seconds (kept in the database) or only read back from the local
// time the file shows.
struct StoredRecording
{
    SampleInfo info;
    bool exactStart = false;
};

#endif // STOREDRECORDING_H
