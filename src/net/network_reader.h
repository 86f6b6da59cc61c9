// The network reader: a worker that hands one reading pass of the terminal network to the main
// thread every 10 ms, or sooner when a connection of the pass has input or the sync's reader
// wake is set (but never within 1 ms of the last pass), and on a server tells the clients that
// it ends when it is stopped.
#pragma once

#include "common/thread_x.h"

namespace zentova {

class TTerminalSync;

class tndreaderthread : public TThreadX {
public:
    static constexpr unsigned kPassIntervalMs = 10;
    static constexpr unsigned kPassGapMs = 1;

    explicit tndreaderthread(TTerminalSync& sync) : m_sync(sync) {}
    std::string ClassName() const override { return "tndreaderthread"; }

protected:
    void ExecuteX() override;

private:
    TTerminalSync& m_sync;
};

} // namespace zentova
