// The web server's connection threads: connections whose request head has been read wait in a
// queue, and a few threads answer them in parallel, so that a slow reader of one answer does not
// hold up the others. What an answer is belongs to the server that owns the pool.
#pragma once

#include "common/thread_x.h"
#include "net/http_connection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentova {

class THTTPConnectionPool;

// One connection thread: answers queued connections until it is asked to stop.
class THTTPConnectionThread : public TThreadX {
public:
    explicit THTTPConnectionThread(THTTPConnectionPool& pool);

protected:
    void ExecuteX() override;

private:
    THTTPConnectionPool& m_pool;
};

class THTTPConnectionPool {
public:
    using TServe = std::function<void(THTTPConnection&)>;

    // Starts the threads at once; each connection is answered by serve and then closed.
    THTTPConnectionPool(int threadCount, TServe serve);
    // Stops the threads (see Stop).
    ~THTTPConnectionPool();
    THTTPConnectionPool(const THTTPConnectionPool&) = delete;
    THTTPConnectionPool& operator=(const THTTPConnectionPool&) = delete;

    void Add(std::unique_ptr<THTTPConnection> connection);
    // Connections queued and not yet taken by a thread.
    std::size_t Waiting() const;
    // Asks every thread to end, waits for them (an answer being written is finished first), and
    // closes the connections still queued without answering them.
    void Stop();

private:
    friend class THTTPConnectionThread;
    // Waits a little for a queued connection; empty when none came.
    std::unique_ptr<THTTPConnection> Take();

    TServe m_serve;
    mutable std::mutex m_lock; // guards the queue
    std::condition_variable m_queued;
    std::deque<std::unique_ptr<THTTPConnection>> m_queue;
    std::vector<std::unique_ptr<THTTPConnectionThread>> m_threads;
};

} // namespace zentova
