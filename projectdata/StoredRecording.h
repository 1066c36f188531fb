#ifndef STOREDRECORDING_H
#define STOREDRECORDING_H

#include "common/SampleInfo.h"
#include "projectdata/RecordingDigest.h"

#include <QStringList>

// A recording the project holds, as its station's "config.ini" describes it, whether its start
// is the instrument's own seconds (kept in the database) or only read back from the local time
// the file shows, and where its samples are: its channel files, or, for one just stored, the
// digest of what was stored. Without either, nothing tells whether a group is it. A station whose
// "config.ini" could not be read is one entry naming why, with only its line and station known: any
// group may be one of its recordings.
struct StoredRecording
{
    SampleInfo info;
    bool exactStart = false;
    QStringList channelPaths;
    RecordingDigest digest;
    QString unreadable;
};

#endif // STOREDRECORDING_H
