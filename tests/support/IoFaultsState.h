#ifndef IOFAULTSSTATE_H
#define IOFAULTSSTATE_H

#include <string>
#include <vector>

// What IoFaults counts and fails, kept apart from the toolkit so that the C library's calls can
// reach it from any thread, before and after the toolkit is there.
namespace IoFaultsState {

bool armed();
// Counts an operation on path when it lies under the armed folder and is of a kind counted; true
// (errno set to the armed error) when this one is to fail.
bool count(const char *operation, const std::string &path);

// operations: the kinds counted, comma-separated; empty: every kind that changes the disk. arm
// replaces every earlier arming, armAlso adds one with its own count.
void arm(const std::string &folder, int failAt, bool persist, const std::string &operations, int error);
void armAlso(const std::string &folder, int failAt, bool persist, const std::string &operations, int error);
// The count of the first arming.
int disarm();
std::vector<std::string> failed();

} // namespace IoFaultsState

#endif // IOFAULTSSTATE_H
