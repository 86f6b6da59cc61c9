// Shortcut keys.
#include "common/ui/screen_shortcuts.h"

#include <Qt>

namespace zentova {

namespace {

// The platform key code that closes the program from the order screen.
constexpr std::uint32_t kCloseKeyCode = 7;

} // namespace

TOrderShortcut OrderScreenShortcut(int key, std::uint32_t nativeKey)
{
    switch (key) {
    case Qt::Key_QuoteLeft: return TOrderShortcut::NextCategory;
    case Qt::Key_Insert: return TOrderShortcut::AddItem;
    case Qt::Key_Delete: return TOrderShortcut::RemoveLine;
    case Qt::Key_End: return TOrderShortcut::CashUp;
    default: break;
    }
    return nativeKey == kCloseKeyCode ? TOrderShortcut::CloseProgram : TOrderShortcut::None;
}

bool IsReverseTransactionKey(int key)
{
    return key == Qt::Key_Delete;
}

} // namespace zentova
