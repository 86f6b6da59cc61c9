// The one-shot workers through which the handheld pages press the sale screen's "Cash Up Now"
// and "Discount" buttons: the press itself runs on the main thread, and each worker frees itself
// when done. The buttons and the sales menu reach them as functions; no widgets here.
#pragma once

#include "common/thread_x.h"

#include <functional>

namespace zentova {

// Presses "Cash Up Now" and then enables the sales menu again, which the caller disabled.
class TCashUpNowThread : public TThreadX {
public:
    TCashUpNowThread(std::function<void()> pressCashUpNow, std::function<void(bool enabled)> setSalesMenuEnabled);

protected:
    void ExecuteX() override;

private:
    std::function<void()> m_press;
    std::function<void(bool)> m_setSalesMenuEnabled;
};

// Disables the sales menu as it is created (on the main thread), then presses "Discount"; the
// discount enables the menu again when it is over.
class TDiscountThread : public TThreadX {
public:
    TDiscountThread(std::function<void()> pressDiscount, const std::function<void(bool enabled)>& setSalesMenuEnabled);

protected:
    void ExecuteX() override;

private:
    std::function<void()> m_press;
};

} // namespace zentova
