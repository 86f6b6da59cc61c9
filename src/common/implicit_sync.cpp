// The process-wide hand-over queue and the modal wait step.
#include "common/implicit_sync.h"

#include "common/thread.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zentova {
namespace {

constexpr std::size_t kMaxGroupName = 255;

// Lives on the worker's stack for one hand-over.
struct TWaitRecord {
    std::mutex section;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr exception;
};

struct TRequest {
    const TThreadMethod* method = nullptr; // the worker's own, alive while it waits
    TThreadX* thread = nullptr;
    std::string groupName;
    TWaitRecord* wait = nullptr;
};

struct TQueue {
    std::mutex lock;
    std::vector<TRequest> requests; // oldest first
};

TQueue& Queue()
{
    static TQueue queue;
    return queue;
}

struct TWake {
    std::mutex lock;
    std::function<void()> wake;
};

TWake& Wake()
{
    // Never destroyed: a worker may still queue while the program's statics go at exit.
    static TWake* wake = new TWake;
    return *wake;
}

bool SameGroup(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Index of the newest request of the group; the queue lock is held.
int NewestOfGroup(const std::vector<TRequest>& requests, const std::string& groupName)
{
    for (int i = static_cast<int>(requests.size()) - 1; i >= 0; --i) {
        if (SameGroup(requests[i].groupName, groupName))
            return i;
    }
    return -1;
}

std::exception_ptr RunHandedOver(const TThreadMethod& method)
{
    try {
        method();
        return nullptr;
    } catch (const std::exception& error) {
        return std::make_exception_ptr(DeferredException(DescribeException(error)));
    } catch (...) {
        // Not an exception: carried back as it is, so the worker is released either way.
        return std::current_exception();
    }
}

} // namespace

void ImplicitSynchronize(const std::string& groupName, const TThreadMethod& method, TThreadX* thread)
{
    std::exception_ptr exception;
    if (IsMainThread()) {
        exception = RunHandedOver(method);
    } else {
        TWaitRecord wait;
        {
            TQueue& queue = Queue();
            std::lock_guard lock(queue.lock);
            queue.requests.push_back({&method, thread, groupName.substr(0, kMaxGroupName), &wait});
        }
        {
            TWake& wake = Wake();
            std::lock_guard lock(wake.lock);
            if (wake.wake)
                wake.wake();
        }
        std::unique_lock lock(wait.section);
        wait.doneChanged.wait(lock, [&wait] { return wait.done; });
        exception = std::move(wait.exception);
    }
    if (exception)
        std::rethrow_exception(exception);
}

void SetHandOverWake(std::function<void()> wake)
{
    TWake& current = Wake();
    std::lock_guard lock(current.lock);
    current.wake = std::move(wake);
}

bool ImplicitCheckSynchronize(const std::string& groupName)
{
    TRequest request;
    {
        TQueue& queue = Queue();
        std::lock_guard lock(queue.lock);
        const int index = NewestOfGroup(queue.requests, groupName);
        if (index < 0)
            return false;
        request = std::move(queue.requests[index]);
        if (index != static_cast<int>(queue.requests.size()) - 1)
            queue.requests[index] = std::move(queue.requests.back());
        queue.requests.pop_back();
    }
    // Run without the queue lock: the method may hand over or serve in turn.
    std::exception_ptr exception = RunHandedOver(*request.method);
    TWaitRecord& wait = *request.wait;
    std::lock_guard lock(wait.section);
    // Moved, not copied: the worker must hold the only reference to the exception it raises.
    wait.exception = std::move(exception);
    wait.done = true;
    // Notified under the section: once it is released the worker may leave and free the record.
    wait.doneChanged.notify_one();
    return true;
}

int FindGroupByName(const std::string& groupName)
{
    TQueue& queue = Queue();
    std::lock_guard lock(queue.lock);
    return NewestOfGroup(queue.requests, groupName);
}

int ServeImplicitQueue(std::chrono::milliseconds budget)
{
    const auto start = std::chrono::steady_clock::now();
    int served = 0;
    while (std::chrono::steady_clock::now() - start < budget && ImplicitCheckSynchronize(std::string()))
        ++served;
    return served;
}

void ModalWaitStep()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
    ImplicitCheckSynchronize(std::string());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ModalWaitUntil(const std::function<bool()>& done)
{
    while (!done())
        ModalWaitStep();
}

} // namespace zentova
