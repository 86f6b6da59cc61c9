// The screen clock.
#include "common/ui/screen_clock.h"

#include "common/timer_scale.h"
#include "common/ui/widget_text.h"

#include <QLabel>

#include <cstdio>

namespace zentova {

std::string ClockText(TDateTime time)
{
    const TDateTimeParts parts = DecodeDateTime(time);
    char text[16];
    // Example: 9:05 gives "09 : 05"; two-digit fields take 7 characters, so the buffer has room to
    // spare.
    std::snprintf(text, sizeof text, "%02d : %02d", parts.hour, parts.minute);
    return text;
}

// The local clock is the source until SetTimeSource replaces it.
TScreenClock::TScreenClock(QObject* parent) : QObject(parent), m_source([] { return Now(); })
{
    connect(&m_timer, &QTimer::timeout, this, &TScreenClock::Tick);
}

void TScreenClock::AddLabel(QLabel* label)
{
    m_labels.emplace_back(label);
}

void TScreenClock::Start(std::function<void()> tick)
{
    m_tick = std::move(tick);
    m_timer.start(ScaledInterval(kClockIntervalMs));
    // Ticking at once shows the time now instead of after the first interval.
    Tick();
}

void TScreenClock::Stop()
{
    m_timer.stop();
    m_tick = nullptr;
}

void TScreenClock::Tick()
{
    const QString text = ToQString(ClockText(m_source()));
    // Labels destroyed since AddLabel are null through their QPointer and are skipped.
    for (const auto& label : m_labels)
        if (label)
            label->setText(text);
    if (m_tick)
        m_tick();
}

} // namespace zentova
