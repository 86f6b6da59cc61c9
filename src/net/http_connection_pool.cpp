// The queue of read requests and the threads that answer them.
#include "net/http_connection_pool.h"

#include "common/error_reporter.h"
#include "common/exception.h"

#include <chrono>

namespace zentova {

THTTPConnectionThread::THTTPConnectionThread(THTTPConnectionPool& pool)
    : m_pool(pool)
{
}

void THTTPConnectionThread::ExecuteX()
{
    // Terminated is checked at least every 10 ms, the longest Take waits; an empty job only means
    // the wait ran out.
    while (!Terminated()) {
        std::function<void()> job = m_pool.Take();
        if (!job)
            continue;
        // Only std::exception is caught and reported; the thread then goes on to the next job.
        try {
            job();
        } catch (const std::exception& error) {
            // A failing page provider costs its own request only: the thread stays in the pool.
            ReportError(ExceptionClassName(error),
                        std::string(error.what()) + " (TThreadX says: occurred in thread class " + ClassName() + ")");
        }
    }
}

THTTPConnectionPool::THTTPConnectionPool(int threadCount, TServe serve)
    : m_serve(std::move(serve))
{
    for (int index = 0; index < threadCount; ++index) {
        m_threads.push_back(std::make_unique<THTTPConnectionThread>(*this));
        // Each thread starts at once and may take work before the constructor returns.
        m_threads.back()->Resume();
    }
}

THTTPConnectionPool::~THTTPConnectionPool()
{
    Stop();
}

void THTTPConnectionPool::Add(std::unique_ptr<THTTPConnection> connection)
{
    // The connection moves into a shared_ptr because std::function needs a copyable callable; the
    // server may keep further copies to answer later.
    Post([this, connection = std::shared_ptr<THTTPConnection>(std::move(connection))] { m_serve(connection); });
}

void THTTPConnectionPool::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(job));
    }
    // Notified after the lock is released, so the woken thread need not wait for it.
    m_queued.notify_one();
}

std::size_t THTTPConnectionPool::Waiting() const
{
    std::lock_guard lock(m_lock);
    return m_queue.size();
}

void THTTPConnectionPool::Stop()
{
    for (auto& thread : m_threads)
        thread->TerminateInto();
    // Wakes the threads waiting in Take so they see the stop request without waiting out the 10
    // ms.
    m_queued.notify_all();
    for (auto& thread : m_threads)
        thread->WaitFor();
    // The queue is emptied only after every thread has ended. Dropping the queued jobs drops their
    // connection holders, which closes each connection that nobody else keeps.
    m_threads.clear();
    std::lock_guard lock(m_lock);
    m_queue.clear();
}

std::function<void()> THTTPConnectionPool::Take()
{
    std::unique_lock lock(m_lock);
    // The short wait bounds how long a stop request goes unnoticed.
    m_queued.wait_for(lock, std::chrono::milliseconds(10), [this] { return !m_queue.empty(); });
    if (m_queue.empty())
        return nullptr;
    std::function<void()> job = std::move(m_queue.front());
    m_queue.pop_front();
    return job;
}

} // namespace zentova
