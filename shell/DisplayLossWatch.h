#ifndef DISPLAYLOSSWATCH_H
#define DISPLAYLOSSWATCH_H

#include <functional>

// The display server going away (a logout, the server's crash) ends the process at once: the
// toolkit's X11 platform plugin warns "The X11 connection broke ..." and calls exit(1), which
// unwinds nothing and runs no event loop again. Its warning is the last moment the program has:
// while the watch lives, the action given runs then, once, on the GUI thread. It may only do
// file work (no widget is shown any more); the process ends as soon as it returns.
class DisplayLossWatch
{
public:
    explicit DisplayLossWatch(std::function<void()> onLoss);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch &) = delete;
    DisplayLossWatch &operator=(const DisplayLossWatch &) = delete;
};

#endif // DISPLAYLOSSWATCH_H
