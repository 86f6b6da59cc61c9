// The thread class under every worker, and thread identities.
#include "common/thread.h"

#include "common/error_reporter.h"
#include "common/exception.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zentova {
namespace {

// The static is set once, by whichever thread calls first, and every later call returns that
// stored identifier. The global below makes that first call during static initialisation.
TThreadId& MainThreadSlot()
{
    static TThreadId id = CurrentThread();
    return id;
}

// Fixes the main thread while the program loads, before any worker can exist.
[[maybe_unused]] const TThreadId g_mainThreadAtLoad = MainThreadSlot();

// __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees with std::free. When
// demangling fails (non-zero status or null result), the raw type.name() is used instead.
std::string PlainTypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the namespaces (not those inside template arguments).
    const auto arguments = name.find('<');
    // The search for "::" goes backwards from the first '<', or from the end when there is none.
    // For "zentova::TFoo<std::string>", '<' is at 13 and the last "::" before it is at 7, so
    // erasing 9 characters leaves "TFoo<std::string>".
    const auto lastScope = name.rfind("::", arguments);
    if (lastScope != std::string::npos)
        name.erase(0, lastScope + 2);
    return name;
}

// Rethrowing recovers the object's type. A std::exception is reported with its class name and
// what(); any other thrown object is reported under a fixed name with an empty message.
void ReportFatalObject(const std::exception_ptr& fatal)
{
    try {
        std::rethrow_exception(fatal);
    } catch (const std::exception& error) {
        ReportError(ExceptionClassName(error), error.what());
    } catch (...) {
        ReportError("ObjectlessException", "");
    }
}

} // namespace

TThreadId CurrentThread()
{
    // thread_local makes gettid run once per thread, and the cached value is returned after that.
    thread_local const TThreadId id = static_cast<TThreadId>(::gettid());
    return id;
}

bool EqualThreads(TThreadId a, TThreadId b)
{
    return a == b;
}

TThreadId MainThread()
{
    return MainThreadSlot();
}

bool IsMainThread()
{
    return CurrentThread() == MainThread();
}

TThread::TThread() = default;

TThread::~TThread()
{
    // The destructor can run on the worker itself, for example through Run's delete this. A thread
    // cannot stop, wait for or join itself, so this flag picks detach below.
    const bool onOwnThread = CurrentThread() == m_threadId.load();
    if (!onOwnThread && !Finished()) {
        Terminate();
        WaitFor();
    }
    std::exception_ptr fatal;
    {
        std::lock_guard lock(m_mutex);
        // Run writes m_fatalException under the same mutex, so it is copied under the lock and
        // reported outside it.
        fatal = m_fatalException;
    }
    if (fatal)
        ReportFatalObject(fatal);
    if (m_thread.joinable()) {
        if (onOwnThread)
            m_thread.detach();
        else
            m_thread.join();
    }
}

void TThread::Resume()
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    // Run takes m_mutex first, so it cannot see m_thread before it is assigned here.
    m_thread = std::thread(&TThread::Run, this);
}

void TThread::Terminate()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is stored under the mutex so a SleepUntilTerminated waiter cannot test its
        // predicate, miss this store and then sleep through the notify.
        m_terminated.store(true, std::memory_order_release);
    }
    m_stateChanged.notify_all();
}

bool TThread::Suspended() const
{
    std::lock_guard lock(m_mutex);
    return !m_started;
}

bool TThread::Finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void TThread::WaitFor()
{
    std::unique_lock lock(m_mutex);
    // The !m_started test makes a thread that was never resumed return at once instead of waiting
    // forever.
    m_stateChanged.wait(lock, [this] { return m_finished || !m_started; });
}

std::string TThread::ClassName() const
{
    return PlainTypeName(typeid(*this));
}

bool TThread::SleepUntilTerminated(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    m_stateChanged.wait_for(lock, duration, [this] { return Terminated(); });
    return Terminated();
}

void TThread::Run()
{
    {
        std::lock_guard lock(m_mutex);
        // Resume holds m_mutex while it assigns m_thread, so this lock also keeps the body from
        // starting before that assignment ends.
        m_threadId.store(CurrentThread());
    }
    std::exception_ptr fatal;
    try {
        Execute();
    } catch (...) {
        fatal = std::current_exception();
    }
    // FreeOnTerminate is read once, so the detach and the delete below follow the same decision.
    const bool freeSelf = FreeOnTerminate();
    {
        std::lock_guard lock(m_mutex);
        m_fatalException = fatal;
        m_finished = true;
        if (freeSelf)
            m_thread.detach();
        // Notified under the lock: once it is released, a waiter may free the object.
        m_stateChanged.notify_all();
    }
    if (freeSelf)
        delete this;
}

} // namespace zentova
