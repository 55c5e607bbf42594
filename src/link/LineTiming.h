#pragma once

// The timing every kind of line shares (serial port, network printer, printer-class
// device): how long a write or a read may hold the caller before it returns, so that a
// request to stop is seen between calls whatever the line does.
namespace LineTiming {

// A write gives up after StallMs without progress, and returns what the line took after
// MaxWriteMs in all.
constexpr int StallMs = 100;
constexpr int MaxWriteMs = 100;
// A sliced read waits for its first byte at most this long in one call.
constexpr int WaitSliceMs = 50;
// A read returns what it has after this long, however fast the device keeps sending.
constexpr int MaxReadMs = 50;

} // namespace LineTiming
