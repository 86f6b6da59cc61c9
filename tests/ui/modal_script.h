// Answers modal prompts from inside their waiting loops: each step runs once the events of the
// previous one have settled and the wanted window is on top.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace zentova::testing {

class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;

    // Steps get QApplication::activeModalWidget() (null when none is open).
    ModalScript& Then(Step step)
    {
        m_steps->push_back(std::move(step));
        return *this;
    }

    // Starts the steps; call right before the modal call.
    void Start() { RunFrom(m_steps, m_done, 0); }

    bool Finished() const { return *m_done == m_steps->size(); }

private:
    static void RunFrom(std::shared_ptr<std::vector<Step>> steps, std::shared_ptr<std::size_t> done,
                        std::size_t index)
    {
        QTimer::singleShot(30, [steps, done, index] {
            if (index >= steps->size())
                return;
            (*steps)[index](QApplication::activeModalWidget());
            *done = index + 1;
            RunFrom(steps, done, index + 1);
        });
    }

    std::shared_ptr<std::vector<Step>> m_steps = std::make_shared<std::vector<Step>>();
    std::shared_ptr<std::size_t> m_done = std::make_shared<std::size_t>(0);
};

template <typename T>
T* Find(QWidget* window, const char* name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

// Clicks the window's button of that name, which must be there and enabled.
inline void ClickEnabled(QWidget* window, const char* name)
{
    auto* button = Find<QPushButton>(window, name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace zentova::testing
