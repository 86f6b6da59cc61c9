// The dialog window stack.
#include "common/ui/dialog_stack.h"

#include <algorithm>

namespace zentova {

// Keeps windows as guarded pointers in push order; Pop removes the topmost entry for a window, and
// Active skips windows already destroyed.
void TDialogStack::Push(QWidget* window)
{
    m_windows.emplace_back(window);
}

void TDialogStack::Pop(QWidget* window)
{
    const auto found = std::find(m_windows.rbegin(), m_windows.rend(), window);
    if (found != m_windows.rend())
        m_windows.erase(std::next(found).base());
}

QWidget* TDialogStack::Active() const
{
    for (auto window = m_windows.rbegin(); window != m_windows.rend(); ++window)
        if (*window)
            return *window;
    return nullptr;
}

TDialogStack& DialogWindows()
{
    static TDialogStack stack;
    return stack;
}

} // namespace zentova
