// The handheld pages' presses and questions, answered by the terminal's own screens.
#include "handheld/ui/terminal_handheld_screens.h"

#include "common/number_text.h"
#include "common/screen.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "common/ui/widget_text.h"
#include "sales/sale_button_threads.h"
#include "sales/sale_order.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/ui/advanced_functions.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_menu_buttons.h"
#include "sales/ui/sale_payment.h"
#include "sales/ui/sale_screen.h"
#include "sales/ui/table_screen.h"
#include "store/ui/sign_in_panel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zentova {
namespace {

// Both the labels looked up in the payment panel and the row order of CashUpSummary.
constexpr const char* kSummaryCaptions[] = {"Total", "Gratuity", "Tot + Grat", "Tendered", "Change", "Type"};

// The keypad that waits for a key: one already answered is on its way out, and a page drawn from
// it would show a prompt that no longer takes keys.
TTouchKeypadPanel* WaitingKeypad()
{
    TTouchKeypadPanel* keypad = ActiveTouchKeypad();
    // Only a keypad whose outcome is still pending counts; otherwise null, as with no keypad at
    // all.
    return keypad && keypad->State().Outcome() == TTouchOutcome::Pending ? keypad : nullptr;
}

QPushButton* Button(QWidget* panel, const char* name)
{
    // A null panel gives null, so every press helper below turns into a no-op when its panel or
    // button is missing.
    return panel ? panel->findChild<QPushButton*>(name) : nullptr;
}

// Whether a part of the screens is up. The browser-ordering instance never shows its window,
// so what counts is whether the part would be seen once the window was.
bool Shown(const QWidget* widget)
{
    // isVisibleTo(window) is true when the widget would be visible once its window is shown,
    // regardless of whether the window itself is.
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

TScreenCode TTerminalHandheldScreens::CurrentScreen() const { return m_parts.flow->CurrentScreen(); }

void TTerminalHandheldScreens::ChangeScreen(TScreenCode screen) { m_parts.flow->ChangeScreen(screen); }

void TTerminalHandheldScreens::PDANameChanged(const std::string& name)
{
    // The callback is optional; without one a name change is dropped.
    if (m_parts.pdaNameChanged)
        m_parts.pdaNameChanged(name);
}

bool TTerminalHandheldScreens::MainWindowEnabled() const
{
    // An open keypad or any sales alert text blocks input on every screen, before the screen is
    // even looked at.
    if (ActiveTouchKeypad() || !SalesAlertText().empty())
        return false;
    switch (CurrentScreen()) {
    case TScreenCode::Login:
        return m_parts.signIn->isEnabled();
    // On the sale screen input is open only when the panel and its confirm button are enabled and
    // neither the advanced functions nor the payment is running.
    case TScreenCode::Sales: {
        TSaleScreen& sale = *m_parts.saleScreen;
        const QPushButton* confirm = Button(sale.Panel(), "salconfirmbtn");
        return sale.Panel()->isEnabled() && confirm && confirm->isEnabled() && !sale.AdvancedFunctions().Running() &&
               !m_parts.payment->Running();
    }
    default:
        return true;
    }
}

std::string TTerminalHandheldScreens::FailureMessage() const { return SalesAlertText(); }

void TTerminalHandheldScreens::PressSignInDigit(char digit)
{
    // digit - '0' maps '0'..'9' to 0..9; when no button comes back nothing is pressed.
    if (QPushButton* key = m_parts.signIn->DigitButton(digit - '0'))
        key->click();
}

std::string TTerminalHandheldScreens::SignInEntry() const
{
    const auto* box = m_parts.signIn->findChild<QLineEdit*>("logpassbox");
    // A missing entry box reads as an empty entry.
    return box ? ToText(box->text()) : std::string();
}

void TTerminalHandheldScreens::PressTableNoChange()
{
    if (QPushButton* button = Button(m_parts.tableScreen->Panel(), "tabnochangebtn"))
        button->click();
}

std::size_t TTerminalHandheldScreens::TableCount() const { return m_parts.tables->Count(); }

void TTerminalHandheldScreens::PressTable(std::size_t slot)
{
    // Slots are counted from 1 here but buttons from 0, so slot 1 presses button 0.
    if (QPushButton* button = m_parts.tableScreen->TableButton(slot - 1))
        button->click();
}

std::string TTerminalHandheldScreens::TableUserName() const { return m_parts.userName ? m_parts.userName() : ""; }

// Turns the 0-based index into the same 1-based slot that PressTable takes.
std::size_t TTerminalHandheldScreens::CurrentTable() const { return m_parts.tables->CurrentIndex() + 1; }

void TTerminalHandheldScreens::Click(const char* buttonName) const
{
    if (QPushButton* button = Button(m_parts.saleScreen->Panel(), buttonName))
        button->click();
}

void TTerminalHandheldScreens::PressDiscardChanges() { Click("saldiscardbtn"); }
void TTerminalHandheldScreens::PressConfirmChanges() { Click("salconfirmbtn"); }
void TTerminalHandheldScreens::PressCashUpLater() { Click("salcashlaterbtn"); }

void TTerminalHandheldScreens::StartCashUpNow()
{
    TSaleScreen& sale = *m_parts.saleScreen;
    // The menu is switched off before the thread starts; the second callback hands the thread a
    // way to set it again.
    sale.SetSalesMenuEnabled(false);
    auto* thread = new TCashUpNowThread([this] { m_parts.payment->CashUpNow(); },
                                        [&sale](bool enabled) { sale.SetSalesMenuEnabled(enabled); });
    thread->Resume();
}

void TTerminalHandheldScreens::StartDiscount()
{
    TSaleScreen& sale = *m_parts.saleScreen;
    // Unlike StartCashUpNow, the menu is left as it is before this thread starts.
    auto* thread = new TDiscountThread([this] { m_parts.payment->Discount(); },
                                       [&sale](bool enabled) { sale.SetSalesMenuEnabled(enabled); });
    thread->Resume();
}

void TTerminalHandheldScreens::StartAdvancedFunctions() { m_parts.saleScreen->AdvancedFunctions().Start(); }

void TTerminalHandheldScreens::RemoveOrderLine(std::size_t row)
{
    // Selecting first makes `row` the list's current row when the remove button is clicked.
    m_parts.saleScreen->SelectListRow(row);
    Click("salremovebtn");
}

std::vector<THandheldCategory> TTerminalHandheldScreens::Categories() const
{
    std::vector<THandheldCategory> categories;
    for (const tmenu& category : m_parts.sales->Categories())
        categories.push_back({category.name, category.IsExtras()});
    return categories;
}

std::optional<std::size_t> TTerminalHandheldScreens::CurrentCategory() const
{
    const std::uint8_t current = m_parts.sales->currentCategory;
    // No category selected (kNoIndex) or an index past the end both give nullopt, so Items and
    // PressItem do nothing.
    if (current == kNoIndex || current >= m_parts.sales->CategoryCount())
        return std::nullopt;
    return current;
}

void TTerminalHandheldScreens::PressCategory(std::size_t category)
{
    // Without a button for it, the menu is changed directly; the index is narrowed to a byte for
    // ChangeMenu.
    if (QPushButton* button = m_parts.saleScreen->Buttons().CategoryButton(category))
        button->click();
    else
        m_parts.saleScreen->Buttons().ChangeMenu(static_cast<std::uint8_t>(category));
}

std::vector<std::string> TTerminalHandheldScreens::Items() const
{
    std::vector<std::string> items;
    if (const auto category = CurrentCategory()) {
        for (const tmymenuitem& item : m_parts.sales->Category(*category).items)
            items.push_back(item.caption);
    }
    return items;
}

void TTerminalHandheldScreens::PressItem(std::size_t item)
{
    const auto category = CurrentCategory();
    if (!category)
        return;
    if (QPushButton* button = m_parts.saleScreen->Buttons().ItemButton(*category, item))
        button->click();
}

std::string TTerminalHandheldScreens::OrderTotalText() const { return DoubleToStr(m_parts.saleScreen->OrderTotal()); }

TGetReceiptHandler TTerminalHandheldScreens::ReceiptGrid() const { return m_parts.saleScreen->ListCells(); }

TFunctionPanel TTerminalHandheldScreens::FunctionPanel() const
{
    const TAdvancedFunctions& functions = m_parts.saleScreen->AdvancedFunctions();
    // Between a choice and its panel the page waits ("Loading") rather than show the old panel.
    const QWidget* panel = functions.CurrentPanel();
    // A panel that exists but is hidden counts as none, the "Loading" case above.
    if (!panel || !Shown(panel))
        return TFunctionPanel::None;
    if (panel == functions.ReversePanel())
        return TFunctionPanel::Reverse;
    // Any other shown panel is treated as the advanced panel.
    return panel == functions.ItemsPanel() ? TFunctionPanel::Items : TFunctionPanel::Advanced;
}

void TTerminalHandheldScreens::PressAdvancedFinish()
{
    if (QPushButton* button = Button(m_parts.saleScreen->AdvancedFunctions().AdvancedPanel(), "advfinishbtn"))
        button->click();
}

void TTerminalHandheldScreens::PressReverseConfirmedItem()
{
    if (QPushButton* button = Button(m_parts.saleScreen->AdvancedFunctions().AdvancedPanel(), "advreverseitembtn"))
        button->click();
}

void TTerminalHandheldScreens::PressReverseFinish()
{
    if (QPushButton* button = Button(m_parts.saleScreen->AdvancedFunctions().ReversePanel(), "revfinishbtn"))
        button->click();
}

std::vector<std::string> TTerminalHandheldScreens::ReverseList() const
{
    std::vector<std::string> entries;
    if (const auto* list = m_parts.saleScreen->AdvancedFunctions().ReversePanel()->findChild<QListWidget*>("revitembox")) {
        for (int row = 0; row < list->count(); ++row)
            entries.push_back(ToText(list->item(row)->text()));
    }
    return entries;
}

void TTerminalHandheldScreens::PressReverseEntry(std::size_t entry)
{
    QWidget* panel = m_parts.saleScreen->AdvancedFunctions().ReversePanel();
    auto* list = panel->findChild<QListWidget*>("revitembox");
    // An entry past the end of the list is ignored; otherwise it becomes the current row before
    // the reverse button is pressed.
    if (!list || entry >= static_cast<std::size_t>(list->count()))
        return;
    list->setCurrentRow(static_cast<int>(entry));
    if (QPushButton* button = Button(panel, "revreversebtn"))
        button->click();
}

void TTerminalHandheldScreens::PressAdvancedChoice(TAdvancedChoice choice)
{
    // The choice's numeric value indexes this array, so the enum's order and these four names must
    // stay in step.
    const char* names[] = {"advmoveitemsbtn", "advmergetablesbtn", "advsplitbillbtn", "advsplitevenlybtn"};
    if (QPushButton* button = Button(m_parts.saleScreen->AdvancedFunctions().AdvancedPanel(), names[static_cast<int>(choice)]))
        button->click();
}

std::string TTerminalHandheldScreens::ItemsTitle() const
{
    // The panel serves both actions; a visible move button means moving, anything else means
    // splitting.
    return Shown(Button(m_parts.saleScreen->AdvancedFunctions().ItemsPanel(), "itemsmovebtn")) ? "Move Items" : "Split Bill";
}

std::vector<std::pair<std::string, bool>> TTerminalHandheldScreens::ItemsList() const
{
    std::vector<std::pair<std::string, bool>> entries;
    if (const auto* list = m_parts.saleScreen->AdvancedFunctions().ItemsPanel()->findChild<QListWidget*>("itemsbox")) {
        for (int row = 0; row < list->count(); ++row)
            entries.emplace_back(ToText(list->item(row)->text()), list->item(row)->isSelected());
    }
    return entries;
}

void TTerminalHandheldScreens::ToggleItemsEntry(std::size_t entry)
{
    auto* list = m_parts.saleScreen->AdvancedFunctions().ItemsPanel()->findChild<QListWidget*>("itemsbox");
    if (list && entry < static_cast<std::size_t>(list->count()))
        list->item(static_cast<int>(entry))->setSelected(!list->item(static_cast<int>(entry))->isSelected());
}

void TTerminalHandheldScreens::PressItemsAction()
{
    QWidget* panel = m_parts.saleScreen->AdvancedFunctions().ItemsPanel();
    QPushButton* button = Button(panel, "itemsmovebtn");
    // Shown(null) is false, so a missing move button also falls through to the pay button.
    if (!Shown(button))
        button = Button(panel, "itemspaybtn");
    if (button)
        button->click();
}

void TTerminalHandheldScreens::PressItemsFinish()
{
    if (QPushButton* button = Button(m_parts.saleScreen->AdvancedFunctions().ItemsPanel(), "itemsfinishbtn"))
        button->click();
}

std::string TTerminalHandheldScreens::KeypadTitle() const
{
    const TTouchKeypadPanel* keypad = WaitingKeypad();
    if (!keypad)
        return {};
    const std::string title = keypad->Title();
    // Only the table-number and shares keypads keep their title; any other waiting keypad gives an
    // empty one.
    return title == kTableNumberTitle || title == kSharesTitle ? title : std::string();
}

const TTouchKeypadState* TTerminalHandheldScreens::OpenKeypad() const
{
    const TTouchKeypadPanel* keypad = WaitingKeypad();
    return keypad ? &keypad->State() : nullptr;
}

bool TTerminalHandheldScreens::PressKeypadKey(TKeypadKey key)
{
    TTouchKeypadPanel* keypad = WaitingKeypad();
    // A key is pressed only when a keypad is waiting and shows that key; the result is then
    // whatever Press reports.
    return keypad && keypad->State().IsKeyShown(key) && keypad->Press(key);
}

std::vector<std::pair<std::string, std::string>> TTerminalHandheldScreens::CashUpSummary() const
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char* caption : kSummaryCaptions)
        rows.emplace_back(caption, m_parts.payment->Panel().SummaryText(caption));
    return rows;
}

std::optional<std::vector<std::string>> TTerminalHandheldScreens::PaymentTypes() const
{
    const TPaymentTypePrompt* prompt = m_parts.payment->Panel().TypePrompt();
    // A hidden or missing prompt gives nullopt, which differs from a shown prompt with no labels
    // (an empty list).
    if (!Shown(prompt))
        return std::nullopt;
    std::vector<std::string> captions;
    for (const TClickArea* label : prompt->Labels())
        captions.push_back(ToText(label->text()));
    return captions;
}

void TTerminalHandheldScreens::PressPaymentType(std::size_t type)
{
    const auto& labels = m_parts.payment->Panel().TypePrompt()->Labels();
    // A type past the end of the labels is ignored.
    if (type < labels.size())
        labels[type]->Click();
}

char TTerminalHandheldScreens::DecimalSeparator() const
{
    // Without a callback the separator falls back to '.'.
    return m_parts.decimalSeparator ? m_parts.decimalSeparator() : '.';
}

} // namespace zentova
