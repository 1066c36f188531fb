#include "IoFaultsState.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

std::atomic<bool> isArmed{false};
std::mutex guard;
std::string under;
std::string only;
int failAtNumber = 0;
bool persistent = false;
int numbered = 0;
std::vector<std::string> failures;

bool isUnder(const std::string &path)
{
    return path.size() > under.size() && path.compare(0, under.size(), under) == 0 && path[under.size()] == '/';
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
    if (!isArmed.load() || !isUnder(path) || (!only.empty() && only != operation))
        return false;
    ++numbered;
    if (numbered != failAtNumber && !(persistent && numbered > failAtNumber))
        return false;
    failures.push_back(std::string(operation) + " " + path);
    errno = EIO;
    return true;
}

void arm(const std::string &folder, int failAt, bool persist, const std::string &operation)
{
    std::lock_guard<std::mutex> lock(guard);
    under = folder;
    only = operation;
    while (under.size() > 1 && under.back() == '/')
        under.pop_back();
    failAtNumber = failAt;
    persistent = persist;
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
