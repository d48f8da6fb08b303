#pragma once
// The run loop of the virtual-instrument programs: they print their device
// path, then serve until killed (Ctrl-C, SIGTERM, SIGHUP) or until stdin
// closes when stdin is a pipe or socket. A terminal on stdin is left alone: a
// background job reading it would be stopped.
//
//   serialtest::StopSignals stop;   // first, before any thread starts
//   ... start the instrument, print the path ...
//   stop.serve();                   // returns when it is time to stop

namespace serialtest {

class StopSignals {
public:
    // Blocks the stop signals for this thread and every thread started after
    // it, so only serve() sees them.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    void serve();

private:
    int m_fd = -1;
};

} // namespace serialtest
