// The keyboard shortcuts of the order screen and the transaction list. They act only while the
// order panel is enabled and the menu-file chooser is closed; the screens check that.
#pragma once

#include <cstdint>

namespace zentova {

enum class TOrderShortcut {
    None,
    NextCategory, // "`": the next menu category, the first after the last
    CloseProgram, // virtual-key code 7: the orderly exit
    AddItem,      // Insert: the current category's selected item
    RemoveLine,   // Delete: the selected order line
    CashUp,       // End: cash up the order
};

// The shortcut of a key pressed on the order screen (Qt key code, the platform's key code).
TOrderShortcut OrderScreenShortcut(int key, std::uint32_t nativeKey);
// Delete on the transaction list reverses the selected transaction.
bool IsReverseTransactionKey(int key);

} // namespace zentova
