// A small model of the terminal's screens for the page tests: it records every press and changes
// its state the way the real screens would for the paths the tests walk.
#pragma once

#include "handheld/handheld_screens.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentova::testing {

// Stands in for the terminal's screens in the page tests: each Press or Start call appends a short
// label to presses and, for the paths the tests walk, moves screen the way the real screens would,
// so a test can check both the labels and the resulting screen. The public fields are the state a
// test sets up before a call and reads back after it.
class TFakeScreens : public THandheldScreens {
public:
    TScreenCode screen = TScreenCode::CDisp;
    std::vector<std::string> presses;
    std::string pdaName;
    bool mainWindowEnabled = true;
    std::string failure;
    std::string signInEntry;
    // Has padding and punctuation around it, so page code that shows the name must tidy it itself.
    std::string userName = "  JOHN-SMITH! ";
    std::size_t tableCount = 12;
    std::vector<std::size_t> busyTables;
    std::size_t currentTable = 0;
    // Category indexes here are the keys of items, so index 2 is the category that itemWithExtras
    // opens.
    std::vector<THandheldCategory> categories{{"&Drinks", false}, {"Food", false}, {"Toppings", true}};
    // Holds "Fish; Chips" so that a caption containing the parameter separator passes through page
    // requests.
    std::map<std::size_t, std::vector<std::string>> items{{0, {"Cola", "Red Wine"}}, {1, {"Pizza", "Fish; Chips"}},
                                                          {2, {"Cheese"}}};
    std::optional<std::size_t> category;
    // The item that opens the extras category when pressed.
    std::string itemWithExtras = "Pizza";
    TGetReceiptHandler receipt;
    TFunctionPanel panel = TFunctionPanel::None;
    std::vector<std::string> reverseList;
    std::string itemsTitle = "Move Items";
    std::vector<std::pair<std::string, bool>> itemsList;
    std::string keypadTitle;
    std::optional<TTouchKeypadState> keypad;
    std::optional<std::vector<std::string>> paymentTypes;
    char separator = '.';

    TScreenCode CurrentScreen() const override { return screen; }
    void ChangeScreen(TScreenCode to) override { screen = to; }
    void PDANameChanged(const std::string& name) override { pdaName = name; }
    bool MainWindowEnabled() const override { return mainWindowEnabled; }
    std::string FailureMessage() const override { return failure; }
    // Shows a '#' for each digit pressed, never the digit. After the third digit the entry clears
    // and the screen moves to Table, so three calls amount to a finished sign-in.
    void PressSignInDigit(char digit) override
    {
        presses.push_back(std::string("signin ") + digit);
        signInEntry += '#';
        if (signInEntry.size() == 3) {
            signInEntry.clear();
            screen = TScreenCode::Table;
        }
    }
    std::string SignInEntry() const override { return signInEntry; }
    void PressTableNoChange() override
    {
        presses.push_back("table nochange");
        screen = TScreenCode::Login;
    }
    std::size_t TableCount() const override { return tableCount; }
    // A slot listed in busyTables is still recorded, but current table and screen stay unchanged.
    // For example, with busyTables {3}, PressTable(3) adds "table 3" and the screen remains Table.
    void PressTable(std::size_t slot) override
    {
        presses.push_back("table " + std::to_string(slot));
        if (std::find(busyTables.begin(), busyTables.end(), slot) == busyTables.end()) {
            currentTable = slot;
            screen = TScreenCode::Sales;
        }
    }
    std::string TableUserName() const override { return userName; }
    std::size_t CurrentTable() const override { return currentTable; }
    void PressDiscardChanges() override { Press("discard", TScreenCode::Login); }
    void PressConfirmChanges() override { Press("confirm", TScreenCode::Login); }
    void PressCashUpLater() override { Press("cashuplater", TScreenCode::Sales); }
    void StartCashUpNow() override { Press("cashupnow", TScreenCode::Sales); }
    void StartDiscount() override { Press("discount", TScreenCode::Sales); }
    void StartAdvancedFunctions() override { Press("advanced", TScreenCode::Sales); }
    void RemoveOrderLine(std::size_t row) override { presses.push_back("remove row " + std::to_string(row)); }
    std::vector<THandheldCategory> Categories() const override { return categories; }
    std::optional<std::size_t> CurrentCategory() const override { return category; }
    void PressCategory(std::size_t index) override
    {
        presses.push_back("category " + std::to_string(index));
        category = index;
    }
    std::vector<std::string> Items() const override
    {
        // Returns no items until a category has been pressed. at throws std::out_of_range for an
        // index with no entry in items.
        return category ? items.at(*category) : std::vector<std::string>{};
    }
    void PressItem(std::size_t index) override
    {
        // Expects a category to have been pressed first, since the index is looked up in that
        // category's items.
        const std::string caption = items.at(*category).at(index);
        presses.push_back("item " + caption);
        // Switches to category 2, so after pressing "Pizza", Items() returns {"Cheese"}.
        if (caption == itemWithExtras)
            category = 2;
    }
    // Matches the "Total" row of CashUpSummary and the '.' in separator.
    std::string OrderTotalText() const override { return "12.50"; }
    TGetReceiptHandler ReceiptGrid() const override { return receipt; }
    TFunctionPanel FunctionPanel() const override { return panel; }
    void PressAdvancedFinish() override { presses.push_back("advanced finish"); }
    void PressReverseConfirmedItem() override { presses.push_back("reverse item"); }
    void PressReverseFinish() override { presses.push_back("reverse finish"); }
    std::vector<std::string> ReverseList() const override { return reverseList; }
    void PressReverseEntry(std::size_t entry) override { presses.push_back("reverse " + std::to_string(entry)); }
    void PressAdvancedChoice(TAdvancedChoice choice) override
    {
        // Indexed by the enum's underlying value, so this order has to follow the enumerators of
        // TAdvancedChoice.
        const char* names[] = {"move items", "merge tables", "split bill", "split evenly"};
        presses.push_back(names[static_cast<int>(choice)]);
    }
    std::string ItemsTitle() const override { return itemsTitle; }
    std::vector<std::pair<std::string, bool>> ItemsList() const override { return itemsList; }
    void ToggleItemsEntry(std::size_t entry) override { presses.push_back("choose " + std::to_string(entry)); }
    void PressItemsAction() override { presses.push_back("items action"); }
    void PressItemsFinish() override { presses.push_back("items finish"); }
    std::string KeypadTitle() const override { return keypadTitle; }
    // The pointer refers into the optional and stays valid only while keypad keeps its value.
    const TTouchKeypadState* OpenKeypad() const override { return keypad ? &*keypad : nullptr; }
    bool PressKeypadKey(TKeypadKey key) override
    {
        // A key that is hidden, or pressed with no keypad open, is refused and leaves presses
        // unchanged.
        if (!keypad || !keypad->IsKeyShown(key))
            return false;
        presses.push_back("key " + KeypadKeyCaption(key, "$"));
        return keypad->Press(key);
    }
    std::vector<std::pair<std::string, std::string>> CashUpSummary() const override
    {
        // The rows agree with each other: 12.50 + 1.00 = 13.50, and 20.00 − 13.50 = 6.50.
        return {{"Total", "12.50"}, {"Gratuity", "1.00"}, {"Tot + Grat", "13.50"},
                {"Tendered", "20.00"}, {"Change", "6.50"},  {"Type", "Cash"}};
    }
    std::optional<std::vector<std::string>> PaymentTypes() const override { return paymentTypes; }
    // Expects paymentTypes to be set and type to index into it.
    void PressPaymentType(std::size_t type) override { presses.push_back("type " + (*paymentTypes)[type]); }
    char DecimalSeparator() const override { return separator; }

private:
    // Records the label first, then moves to the next screen.
    void Press(const std::string& what, TScreenCode next)
    {
        presses.push_back(what);
        screen = next;
    }
};

} // namespace zentova::testing
