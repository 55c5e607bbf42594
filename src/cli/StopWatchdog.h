#pragma once

#include <QtGlobal>

#include <functional>

// Ends the process when a stop (a signal, or --max-time running out) has not ended the run
// within a grace period. A thread blocked in a system call (a log on a FIFO nobody reads, an
// open that waits for a reader, a script read from a stalled pipe, a device that takes no
// more) never sees a stop request; the watchdog then reports what it can and exits with the
// stop's status.
namespace StopWatchdog {

// How long a stop may take before the watchdog ends the process; CORVANE_STOP_GRACE_MS
// sets another (tests use a short one).
constexpr int GraceMs = 1500;
int graceMs();
// How long the report may take (its own output may be the one that blocks).
constexpr int ReportMs = 300;

// Starts the watching thread. report runs on that thread when a stop is overdue, given the
// exit status the process then ends with (128 + the signal's number, or 4 for --max-time).
void start(std::function<void(int status)> report);
// Safe in a signal handler: the stop the signal asks for has begun.
void signalArrived(int number);
// --max-time: the job must have ended by msFromNow (and the grace after it).
void setDeadline(qint64 msFromNow);

} // namespace StopWatchdog
