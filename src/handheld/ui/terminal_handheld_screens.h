// THandheldScreens over the terminal's real screens: the sign-in pad, the table screen, the sale
// screen with its menu buttons, advanced functions and payment, and the keypad and alerts. Every
// press is the press of the screen's own button, so a handheld order takes the terminal's road.
#pragma once

#include "handheld/handheld_screens.h"

#include <functional>

namespace zentova {

class TSalePayment;
class TSaleScreen;
class TScreenNavigator;
class TSignInPanel;
class TTableScreen;
class TTables;
class tsmen;

// Only holds the pointers, each null by default, and nothing here deletes them, so the terminal
// objects must outlive every TTerminalHandheldScreens built from these parts.
struct TTerminalHandheldParts {
    TScreenNavigator* flow = nullptr;
    TSignInPanel* signIn = nullptr;
    TTableScreen* tableScreen = nullptr;
    TSaleScreen* saleScreen = nullptr;
    TSalePayment* payment = nullptr;
    TTables* tables = nullptr;
    tsmen* sales = nullptr;
    // The signed-in user's name.
    std::function<std::string()> userName;
    // Each callback starts empty, and calling one that was never assigned throws
    // std::bad_function_call, so set these before the screens are used.
    std::function<void(const std::string& name)> pdaNameChanged;
    std::function<char()> decimalSeparator;
};

// Keeps no state but m_parts. Whatever an override reads or changes lives in the terminal objects
// the parts point to, so two of these built over the same parts see the same screens.
class TTerminalHandheldScreens : public THandheldScreens {
public:
    // Takes the parts by value and moves them in, so a caller passing a temporary hands over its
    // callbacks without copying them.
    explicit TTerminalHandheldScreens(TTerminalHandheldParts parts) : m_parts(std::move(parts)) {}

    TScreenCode CurrentScreen() const override;
    void ChangeScreen(TScreenCode screen) override;
    void PDANameChanged(const std::string& name) override;
    bool MainWindowEnabled() const override;
    std::string FailureMessage() const override;
    void PressSignInDigit(char digit) override;
    std::string SignInEntry() const override;
    void PressTableNoChange() override;
    std::size_t TableCount() const override;
    void PressTable(std::size_t slot) override;
    std::string TableUserName() const override;
    std::size_t CurrentTable() const override;
    void PressDiscardChanges() override;
    void PressConfirmChanges() override;
    void PressCashUpLater() override;
    void StartCashUpNow() override;
    void StartDiscount() override;
    void StartAdvancedFunctions() override;
    void RemoveOrderLine(std::size_t row) override;
    std::vector<THandheldCategory> Categories() const override;
    std::optional<std::size_t> CurrentCategory() const override;
    void PressCategory(std::size_t category) override;
    std::vector<std::string> Items() const override;
    void PressItem(std::size_t item) override;
    std::string OrderTotalText() const override;
    TGetReceiptHandler ReceiptGrid() const override;
    TFunctionPanel FunctionPanel() const override;
    void PressAdvancedFinish() override;
    void PressReverseConfirmedItem() override;
    void PressReverseFinish() override;
    std::vector<std::string> ReverseList() const override;
    void PressReverseEntry(std::size_t entry) override;
    void PressAdvancedChoice(TAdvancedChoice choice) override;
    std::string ItemsTitle() const override;
    std::vector<std::pair<std::string, bool>> ItemsList() const override;
    void ToggleItemsEntry(std::size_t entry) override;
    void PressItemsAction() override;
    void PressItemsFinish() override;
    std::string KeypadTitle() const override;
    const TTouchKeypadState* OpenKeypad() const override;
    bool PressKeypadKey(TKeypadKey key) override;
    std::vector<std::pair<std::string, std::string>> CashUpSummary() const override;
    std::optional<std::vector<std::string>> PaymentTypes() const override;
    void PressPaymentType(std::size_t type) override;
    char DecimalSeparator() const override;

private:
    // Const, yet it may still change the terminal: a const member can call non-const members
    // through the pointers held in m_parts.
    void Click(const char* buttonName) const;

    // The only member. It is set once in the constructor and never replaced, so the pointers stay
    // fixed for the object's life.
    TTerminalHandheldParts m_parts;
};

} // namespace zentova
