/*
 * Runs one detached thread that waits on a non-blocking pipe and ends the process when a stop
 * takes longer than the grace period. start creates the pipe and the shared State; signalArrived
 * and setDeadline each write one byte to wake the thread, a nonzero byte carrying a signal number
 * and a zero byte announcing a new deadline. watch takes the earlier of the deadline plus grace
 * and the first signal's due time, and polls until then. When that time passes, endProcess runs
 * the report and exits with the stop's status. Calls made before start do nothing.
 */
#include "cli/StopWatchdog.h"

#include "cli/CliSession.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace StopWatchdog {
namespace {

using Clock = std::chrono::steady_clock;

// Never freed: the watching thread may outlive main() while the process flushes at exit.
struct State
{
    int wakeRead = -1;
    int wakeWrite = -1;
    // Absolute steady-clock milliseconds, -1 while no deadline is set; atomic because setDeadline
    // writes it from another thread.
    std::atomic<long long> deadlineMs{-1};
    std::function<void(int)> report;
    int graceMs = GraceMs;
};
State *state = nullptr;

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void endProcess(int status)
{
    // The report may block on an output nobody reads; the process ends regardless.
    std::thread([status] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ReportMs));
        ::_exit(status);
    }).detach();
    if (state->report)
        state->report(status);
    ::_exit(status);
}

void watch()
{
    long long overdueAt = -1;
    int signalNumber = 0;
    for (;;) {
        const long long deadline = state->deadlineMs.load();
        long long due = overdueAt;
        // Example: a deadline at 10000 ms, a grace of 1500 and a signal due at 12000 give a due
        // time of 11500.
        if (deadline >= 0 && (due < 0 || deadline + state->graceMs < due))
            due = deadline + state->graceMs;
        int timeout = -1;
        if (due >= 0)
            timeout = int(std::clamp<long long>(due - nowMs(), 0, 60000));
        pollfd wake{state->wakeRead, POLLIN, 0};
        const int ready = ::poll(&wake, 1, timeout);
        if (ready > 0) {
            unsigned char byte = 0;
            const ssize_t got = ::read(state->wakeRead, &byte, 1);
            // Only the first signal sets a due time, so later signals do not push it back; a zero
            // byte only wakes the loop to reread the deadline.
            if (got == 1 && byte != 0 && signalNumber == 0) {
                signalNumber = byte;
                overdueAt = nowMs() + state->graceMs;
            }
            continue;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        const long long now = nowMs();
        if (signalNumber != 0 && overdueAt >= 0 && now >= overdueAt)
            endProcess(128 + signalNumber);
        if (deadline >= 0 && now >= deadline + state->graceMs)
            endProcess(CliSession::TimedOut);
    }
}

} // namespace

void start(std::function<void(int status)> report)
{
    if (state)
        return;
    int fds[2];
    // O_NONBLOCK keeps the signal handler's write from blocking when the pipe is full, and
    // O_CLOEXEC keeps the pipe out of started programs.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    state = new State;
    state->wakeRead = fds[0];
    state->wakeWrite = fds[1];
    state->report = std::move(report);
    bool given = false;
    // Only a non-negative integer in the variable replaces the default.
    const int grace = qEnvironmentVariableIntValue("CORVANE_STOP_GRACE_MS", &given);
    if (given && grace >= 0)
        state->graceMs = grace;
    std::thread(watch).detach();
}

int graceMs()
{
    return state ? state->graceMs : GraceMs;
}

void signalArrived(int number)
{
    if (!state)
        return;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(state->wakeWrite, &byte, 1);
}

void setDeadline(qint64 msFromNow)
{
    if (!state)
        return;
    // The deadline counts from this call, on the same steady clock the thread reads.
    state->deadlineMs = nowMs() + msFromNow;
    // Wakes the thread to take the new deadline into account.
    const unsigned char none = 0;
    [[maybe_unused]] const ssize_t written = ::write(state->wakeWrite, &none, 1);
}

} // namespace StopWatchdog
