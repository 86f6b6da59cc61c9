// The payment run as a worker: it waits for a network client's write grant, then hands the run
// itself to the main thread and calls the continuation there with the outcome. The run, its
// prompts and what the continuation does are the caller's; no widgets here.
#pragma once

#include "common/thread_x.h"
#include "sales/payment.h"

#include <functional>

namespace zentova {

// The right to append a transaction, which a client terminal must ask the server for so that
// payments of all terminals follow one another. A standalone terminal leaves all three empty
// and pays at once.
struct TWriteGrant {
    // Sends the request (main thread).
    std::function<void()> request;
    // Whether the server has answered; polled by the worker every millisecond.
    std::function<bool()> granted;
    // Gives the right back once the payment is over (main thread).
    std::function<void()> release;
};

class TPayShowThread : public TThreadX {
public:
    // `run` pays on the main thread and answers whether the sale was paid; `continuation` gets
    // that answer, also on the main thread. The worker frees itself when done.
    TPayShowThread(TPayWay way, TWriteGrant grant, std::function<bool(TPayWay way)> run,
                   std::function<void(bool paid)> continuation);

    TPayWay Way() const { return m_way; }

protected:
    void ExecuteX() override;

private:
    TPayWay m_way;
    TWriteGrant m_grant;
    std::function<bool(TPayWay)> m_run;
    std::function<void(bool)> m_continuation;
};

} // namespace zentova
