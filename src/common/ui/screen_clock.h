// The clock of the sign-in, table and order screens: once a second it shows the network time
// as "HH : MM" on every label it was given and runs the screen's tick (the order screen also
// refreshes its order list).
#pragma once

#include "common/date_time.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace zentova {

// Hours and minutes, two digits each, separated by " : ".
std::string ClockText(TDateTime time);

class TScreenClock : public QObject {
public:
    explicit TScreenClock(QObject* parent = nullptr);

    // The labels that show the time (the three screens' clock labels).
    void AddLabel(QLabel* label);
    // Where the time comes from: the network time once the terminal network sets it, the local
    // clock until then.
    void SetTimeSource(std::function<TDateTime()> source) { m_source = std::move(source); }
    // Starts the clock (showing the time at once) with an extra tick; Stop ends both.
    void Start(std::function<void()> tick = {});
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }
    // Shows the time and runs the tick.
    void Tick();

private:
    QTimer m_timer;
    std::vector<QPointer<QLabel>> m_labels;
    std::function<TDateTime()> m_source;
    std::function<void()> m_tick;
};

} // namespace zentova
