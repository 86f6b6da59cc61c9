// The network reader: a worker that hands one reading pass of the terminal network to the main
// thread every 10 ms, and on a server tells the clients that it ends when it is stopped.
#pragma once

#include "common/thread_x.h"

namespace zentova {

class TTerminalSync;

class tndreaderthread : public TThreadX {
public:
    static constexpr unsigned kPassIntervalMs = 10;

    explicit tndreaderthread(TTerminalSync& sync) : m_sync(sync) {}
    std::string ClassName() const override { return "tndreaderthread"; }

protected:
    void ExecuteX() override;

private:
    TTerminalSync& m_sync;
};

} // namespace zentova
