#include "cli/FleetLimits.h"

#include <QtGlobal>

#include <algorithm>

#include <sys/resource.h>

namespace FleetLimits {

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
    return files.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(files.rlim_cur);
}

int defaultJobs()
{
    rlimit files{};
    long descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0)
        descriptors = files.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(files.rlim_cur);
    long jobs = (descriptors - ReservedDescriptors) / DescriptorsPerPort;
    // Threads count against the user's process limit, which other programs share: half of
    // it at most.
    rlimit processes{};
    if (::getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY)
        jobs = qMin<long>(jobs, long(processes.rlim_cur) / 2);
    return int(std::clamp<long>(jobs, 1, MostJobs));
}

} // namespace FleetLimits
