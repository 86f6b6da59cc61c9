// Drives a screen from a timer, so also from inside the modal waits of its prompts: each step
// runs every few milliseconds until it answers true, then the next one starts.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace zentova::testing {

class TStepDriver {
public:
    explicit TStepDriver(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_next < m_steps.size() && m_steps[m_next]())
                ++m_next;
        });
        m_timer.start(5);
    }
    bool Done() const { return m_next == m_steps.size(); }
    // How many steps have run.
    std::size_t Passed() const { return m_next; }

private:
    std::vector<std::function<bool()>> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
};

} // namespace zentova::testing
