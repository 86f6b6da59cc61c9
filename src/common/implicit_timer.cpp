// The hand-over timer of the main thread.
#include "common/implicit_timer.h"

#include "common/exception.h"
#include "common/implicit_sync.h"
#include "common/thread.h"

#include <QCoreApplication>
#include <QPointer>

namespace zentova {
namespace {

constexpr std::chrono::seconds kServiceBudget{1};
// Ticks of an equal interval arrive a little early or late against the end of the previous
// service; a tick that comes this much early still serves.
constexpr std::chrono::milliseconds kTickSlack{1};

// Parented to the application object when there is one, so it goes with it at the end of the run.
QPointer<TImplicitTimer>& Timer()
{
    static QPointer<TImplicitTimer> timer;
    return timer;
}

} // namespace

TImplicitTimer::TImplicitTimer(int intervalMs, QObject* parent)
    : QTimer(parent), m_lastService(std::chrono::steady_clock::now())
{
    setInterval(intervalMs);
    setTimerType(Qt::PreciseTimer);
    connect(this, &QTimer::timeout, this, &TImplicitTimer::HandleTimer);
    SetHandOverWake([this] {
        if (!m_serviceAsked.exchange(true))
            QMetaObject::invokeMethod(this, &TImplicitTimer::ServeWhenAsked, Qt::QueuedConnection);
    });
}

TImplicitTimer::~TImplicitTimer()
{
    // A service asked for and not yet run goes with the timer.
    SetHandOverWake({});
}

void TImplicitTimer::ServeWhenAsked()
{
    m_serviceAsked = false;
    ServeImplicitQueue(kServiceBudget);
    m_lastService = std::chrono::steady_clock::now();
}

void TImplicitTimer::HandleTimer()
{
    // Only what the interval allows: after a long service the event loop gets its turn first.
    if (std::chrono::steady_clock::now() - m_lastService + kTickSlack < std::chrono::milliseconds(interval()))
        return;
    ServeImplicitQueue(kServiceBudget);
    m_lastService = std::chrono::steady_clock::now();
}

void EnableImplicitSync(int intervalMs)
{
    if (!IsMainThread())
        throw Exception("EnableImplicitSync must be called from VCL thread.");
    delete Timer().data();
    Timer() = new TImplicitTimer(intervalMs, QCoreApplication::instance());
    Timer()->start();
}

void DisableImplicitSync()
{
    if (!IsMainThread())
        throw Exception("DisableImplicitSync must be called from VCL thread.");
    delete Timer().data();
}

bool ImplicitSyncEnabled()
{
    return !Timer().isNull();
}

} // namespace zentova
