// What the browser-ordering pages need of the terminal's own screens: which screen shows, what
// it shows, and the presses of its buttons. The ui library implements it over the real screens;
// everything here is a question or a press, so the pages stay free of widgets.
#pragma once

#include "common/screen_code.h"
#include "common/touch_keypad_state.h"
#include "printing/receipt_cells.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentova {

struct THandheldCategory {
    std::string caption;
    bool extras = false;
};

// The function panel's pages: the choices, "Reverse Confirmed Item", and the items to move or pay.
enum class TFunctionPanel { None, Advanced, Reverse, Items };

// The choices of the function panel beside "Reverse Confirmed Item".
enum class TAdvancedChoice { MoveItems, MergeTables, SplitBill, SplitEvenly };

class THandheldScreens {
public:
    virtual ~THandheldScreens() = default;

    virtual TScreenCode CurrentScreen() const = 0;
    virtual void ChangeScreen(TScreenCode screen) = 0;
    // The handheld's name changed (receipt printers are chosen by it).
    virtual void PDANameChanged(const std::string& name) = 0;
    // False while a dialog, keypad or sales alert holds the sales windows.
    virtual bool MainWindowEnabled() const = 0;
    // The failure message showing on the terminal (sales alert or alert window); empty for none.
    virtual std::string FailureMessage() const = 0;

    // Sign-in: a digit key of the pad, and the entry as the pad shows it (masked).
    virtual void PressSignInDigit(char digit) = 0;
    virtual std::string SignInEntry() const = 0;

    // Tables: order slots count from 1.
    virtual void PressTableNoChange() = 0;
    virtual std::size_t TableCount() const = 0;
    virtual void PressTable(std::size_t slot) = 0;
    // The signed-in user's name as the table screen shows it.
    virtual std::string TableUserName() const = 0;

    // Sales.
    virtual std::size_t CurrentTable() const = 0;
    virtual void PressDiscardChanges() = 0;
    virtual void PressConfirmChanges() = 0;
    virtual void PressCashUpLater() = 0;
    // The cash-up-now and discount dialogs and the function panel run on threads of their own;
    // these start them (and take the sales menu away meanwhile).
    virtual void StartCashUpNow() = 0;
    virtual void StartDiscount() = 0;
    virtual void StartAdvancedFunctions() = 0;
    // Selects a row of the order list (from 0) and presses the delete-line button.
    virtual void RemoveOrderLine(std::size_t row) = 0;
    virtual std::vector<THandheldCategory> Categories() const = 0;
    // The current category, if any.
    virtual std::optional<std::size_t> CurrentCategory() const = 0;
    virtual void PressCategory(std::size_t category) = 0;
    // The item captions of the current category.
    virtual std::vector<std::string> Items() const = 0;
    virtual void PressItem(std::size_t item) = 0;
    // The order total as the terminal shows it, and the order list as a receipt grid.
    virtual std::string OrderTotalText() const = 0;
    virtual TGetReceiptHandler ReceiptGrid() const = 0;

    // The advanced functions.
    virtual TFunctionPanel FunctionPanel() const = 0;
    virtual void PressAdvancedFinish() = 0;
    virtual void PressReverseConfirmedItem() = 0;
    virtual void PressReverseFinish() = 0;
    virtual std::vector<std::string> ReverseList() const = 0;
    virtual void PressReverseEntry(std::size_t entry) = 0;
    virtual void PressAdvancedChoice(TAdvancedChoice choice) = 0;
    // The items panel: its title ("Move Items" or "Split Bill"), its entries with whether each is
    // chosen, a touch on an entry (chooses or leaves it), its action ("Move To Table" or "Pay
    // Chosen Items", by the title) and its "Finish".
    virtual std::string ItemsTitle() const = 0;
    virtual std::vector<std::pair<std::string, bool>> ItemsList() const = 0;
    virtual void ToggleItemsEntry(std::size_t entry) = 0;
    virtual void PressItemsAction() = 0;
    virtual void PressItemsFinish() = 0;

    // The number keypad that is open, if any; a press is false when it does not offer the key.
    virtual const TTouchKeypadState* OpenKeypad() const = 0;
    // The title of an open keypad that asks for a number of its own (a table, the shares); empty
    // for the keypads whose page is named by their picture.
    virtual std::string KeypadTitle() const = 0;
    virtual bool PressKeypadKey(TKeypadKey key) = 0;
    // The cash-up summary the confirmation keypad shows: Total, Gratuity, Tot + Grat, Tendered,
    // Change and Type with their values.
    virtual std::vector<std::pair<std::string, std::string>> CashUpSummary() const = 0;

    // The payment type dialog: its captions while it is open.
    virtual std::optional<std::vector<std::string>> PaymentTypes() const = 0;
    virtual void PressPaymentType(std::size_t type) = 0;

    virtual char DecimalSeparator() const = 0;
};

} // namespace zentova
