#pragma once

#include <QString>

// How many ports of a fleet may be in flight at once, from the descriptors and threads the
// process may have: each port holds a connection or device, a transcript file and a thread
// with its event wake-up descriptor while it runs.
namespace FleetLimits {

// Descriptors one port in flight may hold at most.
constexpr int DescriptorsPerPort = 4;
// Descriptors kept for the process itself: standard streams, the signal pipe, the main
// thread's event loop, the libraries' own.
constexpr int ReservedDescriptors = 48;
// Ports in flight by default at most: enough to wait out Auto Query's pause for a thousand
// printers at once, few enough to keep the job's memory small.
constexpr int MostJobs = 1024;
// A port's thread runs one session: a small stack is plenty.
constexpr int StackBytes = 512 * 1024;

// Raises the soft limit of open files to the hard limit; the soft limit in force after.
long raiseOpenFileLimit();
// Ports in flight that fit the limits in force (at least 1, at most MostJobs).
int defaultJobs();

} // namespace FleetLimits
