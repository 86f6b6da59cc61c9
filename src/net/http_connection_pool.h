// The web server's connection threads: connections whose request head has been read wait in a
// queue, and a few threads answer them in parallel, so that a slow reader of one answer does not
// hold up the others; an answer given later (a page that had to be made first) is written by
// them too. What an answer is belongs to the server that owns the pool.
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
    // Answers a connection; it is closed once nobody holds it any more (a server that answers
    // later keeps it meanwhile).
    using TServe = std::function<void(std::shared_ptr<THTTPConnection>)>;

    // Starts the threads at once.
    THTTPConnectionPool(int threadCount, TServe serve);
    // Stops the threads (see Stop).
    ~THTTPConnectionPool();
    THTTPConnectionPool(const THTTPConnectionPool&) = delete;
    THTTPConnectionPool& operator=(const THTTPConnectionPool&) = delete;

    void Add(std::unique_ptr<THTTPConnection> connection);
    // Queues work for a thread: the writing of an answer given later.
    void Post(std::function<void()> job);
    // Connections and answers queued and not yet taken by a thread.
    std::size_t Waiting() const;
    // Asks every thread to end, waits for them (an answer being written is finished first), and
    // closes the connections still queued without answering them.
    void Stop();

private:
    friend class THTTPConnectionThread;
    // Waits a little for queued work; empty when none came.
    std::function<void()> Take();

    TServe m_serve;
    mutable std::mutex m_lock; // guards the queue
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::unique_ptr<THTTPConnectionThread>> m_threads;
};

} // namespace zentova
