/*
 * Reads the process's soft resource limits, turns them into a count of ports to run at once, and
 * adjusts the process to those limits before work starts. current() gathers the descriptor,
 * process and address-space limits through softLimit, jobsFor divides each by a per-port cost and
 * keeps the smallest, and defaultJobs chains the two. raiseOpenFileLimit and fitAllocatorToLimits
 * change process-wide settings. startQuietly swaps the global message handler around one thread
 * start, and shares previousHandler with the filter.
 */
#include "cli/FleetLimits.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>

#include <malloc.h>
#include <sys/resource.h>

namespace FleetLimits {

namespace {

long long softLimit(int resource)
{
    rlimit limit{};
    // A failed query and an unlimited soft limit both give -1, which callers read as no limit.
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return static_cast<long long>(limit.rlim_cur);
}

QtMessageHandler previousHandler = nullptr;

// Qt warns on standard error when a thread cannot be made; the job handles that itself.
void withoutThreadWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QThread::start:")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
    else
        qt_message_output(type, context, text);
}

} // namespace

Limits current()
{
    return Limits{softLimit(RLIMIT_NOFILE), softLimit(RLIMIT_NPROC), softLimit(RLIMIT_AS)};
}

long raiseOpenFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1024;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    // A failed getrlimit gives 1024, and an unlimited limit is reported as 1 << 20 (1048576) so
    // the caller always gets a finite count.
    return files.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(files.rlim_cur);
}

void fitAllocatorToLimits()
{
    // The arena count is only lowered under an address-space limit.
    if (softLimit(RLIMIT_AS) >= 0)
        ::mallopt(M_ARENA_MAX, MemoryLimitedArenas);
}

int jobsFor(const Limits &limits)
{
    const long long descriptors = limits.descriptors < 0 ? 1LL << 20 : limits.descriptors;
    // Example: 4096 descriptors give (4096 - 48) / 4 = 1012 jobs before the other limits; a count
    // below 48 goes negative and the clamp raises it to 1.
    long long jobs = (descriptors - ReservedDescriptors) / DescriptorsPerPort;
    // Threads count against the user's process limit, which other programs share: half of
    // it at most.
    if (limits.processes >= 0)
        jobs = qMin(jobs, limits.processes / 2);
    if (limits.addressSpace >= 0)
        jobs = qMin(jobs, (limits.addressSpace - ReservedAddressSpace) / AddressSpacePerPort);
    return int(std::clamp<long long>(jobs, 1, MostJobs));
}

int defaultJobs()
{
    return jobsFor(current());
}

bool startQuietly(QThread &thread)
{
    previousHandler = qInstallMessageHandler(withoutThreadWarning);
    thread.start();
    qInstallMessageHandler(previousHandler);
    // A thread that has already run to its end also counts as started.
    return thread.isRunning() || thread.isFinished();
}

} // namespace FleetLimits
