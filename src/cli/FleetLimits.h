#pragma once

#include <QString>

class QThread;

// How many ports of a fleet may be in flight at once, from the descriptors, threads and
// memory the process may have: each port holds a connection or device, a transcript file
// and a thread with its event wake-up descriptor, its stack and its buffers while it runs.
namespace FleetLimits {

// Descriptors one port in flight may hold at most.
constexpr int DescriptorsPerPort = 4;
// Descriptors kept for the process itself: standard streams, the signal pipe, the main
// thread's event loop, the libraries' own.
constexpr int ReservedDescriptors = 48;
// Ports in flight by default at most: enough to wait out Auto Query's pause for hundreds
// of printers at once, few enough to keep the job's memory small and, on a busy machine,
// every printer answered within its read's first second.
constexpr int MostJobs = 512;
// A port's thread runs one session: a small stack is plenty.
constexpr int StackBytes = 512 * 1024;
// Address space one port in flight may take: its stack, its session and buffers, and its
// share of the allocator's reserve.
constexpr long long AddressSpacePerPort = 4LL << 20;
// Address space kept for the process itself: the libraries mapped, the main thread, the
// allocator's arenas (at most MemoryLimitedArenas of 64 MiB each under a limit).
constexpr long long ReservedAddressSpace = 320LL << 20;
constexpr int MemoryLimitedArenas = 2;

// The limits in force; -1 for none.
struct Limits
{
    long long descriptors = -1;
    long long processes = -1;
    long long addressSpace = -1;
};
Limits current();

// Raises the soft limit of open files to the hard limit; the soft limit in force after.
long raiseOpenFileLimit();
// Under a limit of address space, the allocator keeps few arenas: each reserves 64 MiB
// of address space, and one per thread would exhaust a limit of a gigabyte by themselves.
void fitAllocatorToLimits();
// Ports in flight that fit the limits (at least 1, at most MostJobs).
int jobsFor(const Limits &limits);
int defaultJobs();

// Starts the thread; false, without a warning on standard error, when the system refuses
// it (the job goes on with the threads it has).
bool startQuietly(QThread &thread);

} // namespace FleetLimits
