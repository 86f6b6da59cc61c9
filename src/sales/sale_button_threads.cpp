// The handheld pages' presses of the sale screen's buttons, handed to the main thread.
#include "sales/sale_button_threads.h"

#include "common/implicit_sync.h"

#include <utility>

namespace zentova {

TCashUpNowThread::TCashUpNowThread(std::function<void()> pressCashUpNow,
                                   std::function<void(bool)> setSalesMenuEnabled)
    : m_press(std::move(pressCashUpNow)), m_setSalesMenuEnabled(std::move(setSalesMenuEnabled))
{
    // The worker frees itself once ExecuteX returns, so whoever starts it must not keep or delete
    // it afterwards.
    SetFreeOnTerminate(true);
}

void TCashUpNowThread::ExecuteX()
{
    ImplicitSynchronize(std::string(), m_press, this);
    // This call comes after the press, so the sales menu is enabled again only once the press has
    // run.
    ImplicitSynchronize(std::string(), [this] { m_setSalesMenuEnabled(true); }, this);
}

TDiscountThread::TDiscountThread(std::function<void()> pressDiscount,
                                 const std::function<void(bool)>& setSalesMenuEnabled)
    : m_press(std::move(pressDiscount))
{
    SetFreeOnTerminate(true);
    // This runs on the constructing thread before the worker starts; this worker never enables the
    // menu again.
    setSalesMenuEnabled(false);
}

void TDiscountThread::ExecuteX()
{
    ImplicitSynchronize(std::string(), m_press, this);
}

} // namespace zentova
