/*
 * Cuts a device into consecutive windows of little-endian 32-bit counts, each multiplied by scale
 * into the caller's buffer. next() fills the byte buffer through readSamples, decides from the
 * number of whole samples whether to make a window, and records whether the counts varied. Once a
 * short window has been made or nothing is left, ended stops further reads.
 */
#include "LibCagniard/CountWindowReader.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int bytesPerSample = 4;
} // namespace

// A negative length is clamped to 0. That gives an empty buffer, so next() returns false at once.
CountWindowReader::CountWindowReader(QIODevice &device, double scale, int windowLength, PartialWindow partial)
    : device(device), scale(scale), windowLength(std::max(windowLength, 0)), partial(partial),
      bytes(size_t(this->windowLength) * bytesPerSample)
{
}

bool CountWindowReader::next(double *window)
{
    const int samples = ended ? 0 : readSamples();
    // samples is also 0 once ended is set.
    if (samples == 0 || (samples < windowLength && partial == PartialWindow::Dropped)) {
        ended = true;
        return false;
    }
    const uchar *data = reinterpret_cast<const uchar *>(bytes.data());
    const qint32 firstCount = qFromLittleEndian<qint32>(data);
    lastWindowVaries = false;
    for (int j = 0; j < samples; ++j) {
        const qint32 count = qFromLittleEndian<qint32>(data + j * bytesPerSample);
        lastWindowVaries = lastWindowVaries || count != firstCount;
        window[j] = double(count) * scale;
    }
    const qint32 lastCount = qFromLittleEndian<qint32>(data + (samples - 1) * bytesPerSample);
    // With Padded, a window of 8 that gets 5 samples fills its last three values with the fifth
    // count times scale.
    std::fill(window + samples, window + windowLength, double(lastCount) * scale);
    ended = samples < windowLength;
    return true;
}

// Whole samples read into bytes; fewer than a window only at the end of the device.
int CountWindowReader::readSamples()
{
    // The loop is needed because read may return fewer bytes than asked. It stops on 0 or -1.
    // Integer division drops a trailing partial sample, so 10 bytes make 2 samples.
    const qint64 wanted = qint64(bytes.size());
    qint64 got = 0;
    while (got < wanted) {
        const qint64 part = device.read(bytes.data() + got, wanted - got);
        if (part <= 0)
            break;
        got += part;
    }
    return int(got / bytesPerSample);
}

int windowsWanted(double sampleCount, int windowLength, int maxWindows)
{
    // Working in double avoids int overflow before the min. 100000 samples in windows of 16384
    // give trunc(6.1) = 6, below maxWindows of 30.
    return int(std::min(double(maxWindows), std::trunc(sampleCount / windowLength)));
}
