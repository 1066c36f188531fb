#include "IoFaultsState.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace {

std::atomic<bool> isArmed{false};
std::mutex guard;
std::string under;
std::set<std::string> only;
int failAtNumber = 0;
bool persistent = false;
int failWith = EIO;
int numbered = 0;
std::vector<std::string> failures;

// Kinds that change nothing on the disk: counted only when named, so that a test counting a
// change's operations is not thrown off by the reads around them.
const std::set<std::string> countedWhenNamed{"read", "open", "lock", "stat"};

// The armed path itself (a file), or a path inside the armed folder.
bool isUnder(const std::string &path)
{
    return path == under
           || (path.size() > under.size() && path.compare(0, under.size(), under) == 0 && path[under.size()] == '/');
}

bool isCounted(const std::string &operation)
{
    return only.empty() ? countedWhenNamed.count(operation) == 0 : only.count(operation) == 1;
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

} // namespace

namespace IoFaultsState {

bool armed()
{
    return isArmed.load();
}

bool count(const char *operation, const std::string &path)
{
    std::lock_guard<std::mutex> lock(guard);
    if (!isArmed.load() || !isUnder(path) || !isCounted(operation))
        return false;
    ++numbered;
    if (numbered != failAtNumber && !(persistent && numbered > failAtNumber))
        return false;
    failures.push_back(std::string(operation) + " " + path);
    errno = failWith;
    return true;
}

void arm(const std::string &folder, int failAt, bool persist, const std::string &operations, int error)
{
    std::lock_guard<std::mutex> lock(guard);
    under = folder;
    only = kinds(operations);
    while (under.size() > 1 && under.back() == '/')
        under.pop_back();
    failAtNumber = failAt;
    persistent = persist;
    failWith = error;
    numbered = 0;
    failures.clear();
    isArmed = true;
}

int disarm()
{
    std::lock_guard<std::mutex> lock(guard);
    isArmed = false;
    return numbered;
}

std::vector<std::string> failed()
{
    std::lock_guard<std::mutex> lock(guard);
    return failures;
}

} // namespace IoFaultsState
