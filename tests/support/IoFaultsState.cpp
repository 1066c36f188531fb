#include "IoFaultsState.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace {

// One arming: its folder or file, the kinds it counts, and its own count.
struct Arming
{
    std::string under;
    std::set<std::string> only;
    int failAtNumber = 0;
    bool persistent = false;
    int failWith = EIO;
    int numbered = 0;
};

std::atomic<bool> isArmed{false};
std::mutex guard;
std::vector<Arming> armings;
std::vector<std::string> failures;

// Kinds that change nothing on the disk: counted only when named, so that a test counting a
// change's operations is not thrown off by the reads around them.
const std::set<std::string> countedWhenNamed{"read", "open", "lock", "stat"};

// The armed path itself (a file), or a path inside the armed folder.
bool isUnder(const Arming &arming, const std::string &path)
{
    const std::string &under = arming.under;
    return path == under
           || (path.size() > under.size() && path.compare(0, under.size(), under) == 0 && path[under.size()] == '/');
}

bool isCounted(const Arming &arming, const std::string &operation)
{
    return arming.only.empty() ? countedWhenNamed.count(operation) == 0 : arming.only.count(operation) == 1;
}

std::set<std::string> kinds(const std::string &list)
{
    std::set<std::string> names;
    std::string::size_type start = 0;
    while (start < list.size()) {
        std::string::size_type end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.insert(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Counts the operation for the arming; true when this one is its to fail.
bool isDue(Arming &arming, const char *operation, const std::string &path)
{
    if (!isUnder(arming, path) || !isCounted(arming, operation))
        return false;
    ++arming.numbered;
    return arming.numbered == arming.failAtNumber || (arming.persistent && arming.numbered > arming.failAtNumber);
}

} // namespace

namespace IoFaultsState {

bool armed()
{
    return isArmed.load();
}

bool count(const char *operation, const std::string &path)
{
    std::lock_guard<std::mutex> lock(guard);
    if (!isArmed.load())
        return false;
    const Arming *due = nullptr;
    for (Arming &arming : armings) {
        if (isDue(arming, operation, path) && !due)
            due = &arming;
    }
    if (!due)
        return false;
    failures.push_back(std::string(operation) + " " + path);
    errno = due->failWith;
    return true;
}

void arm(const std::string &folder, int failAt, bool persist, const std::string &operations, int error)
{
    {
        std::lock_guard<std::mutex> lock(guard);
        armings.clear();
        failures.clear();
    }
    armAlso(folder, failAt, persist, operations, error);
}

void armAlso(const std::string &folder, int failAt, bool persist, const std::string &operations, int error)
{
    std::lock_guard<std::mutex> lock(guard);
    Arming arming;
    arming.under = folder;
    while (arming.under.size() > 1 && arming.under.back() == '/')
        arming.under.pop_back();
    arming.only = kinds(operations);
    arming.failAtNumber = failAt;
    arming.persistent = persist;
    arming.failWith = error;
    armings.push_back(arming);
    isArmed = true;
}

int disarm()
{
    std::lock_guard<std::mutex> lock(guard);
    isArmed = false;
    return armings.empty() ? 0 : armings.front().numbered;
}

std::vector<std::string> failed()
{
    std::lock_guard<std::mutex> lock(guard);
    return failures;
}

} // namespace IoFaultsState
