// The sale screen's "Advanced" functions: after the manager prompt, the "Advanced Functions"
// panel with its "Reverse Confirmed Item" panel, "Open Drawer", "Move Items", "Merge Tables",
// "Split Bill" and "Split Evenly", shown over the order screen's side panel until "Finish". The
// work runs on the main thread, handed over by TAdvancedFunctionsThread, so that
// the click that starts it returns first.
#pragma once

#include "common/thread_x.h"
#include "sales/table_moves.h"
#include "stock/reverse_confirmed.h"

#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace zentova {

inline constexpr const char* kNotYetImplemented = "Not Yet Implemented";
inline constexpr const char* kTableNumberTitle = "Table Number";
inline constexpr const char* kSharesTitle = "Number Of Shares";
// Even shares are for the people at one table.
inline constexpr std::size_t kMostShares = 50;

struct TAdvancedFunctionsParts {
    // The order the panels work on, and the menu whose captions they show.
    std::function<ordlisttype&()> order;
    std::function<const TCategoryList&()> categories;
    TReversedItems* reversed = nullptr;
    // The manager prompt: true when granted.
    std::function<bool()> managerPrompt;
    // "Open Drawer": the cash drawer's pulse, logged (the manager has been asked already).
    std::function<void()> openDrawer;
    std::function<void(bool enabled)> enableSalesMenu;
    std::function<void()> redrawOrderList;
    // Where the panels go, in screen pixels.
    std::function<QRect()> place;
    // Moving and merging: the tables, the sales state (whose snapshot follows the lines) and the
    // visit's discard points; the user is the waiter whose tables they are.
    TTables* tables = nullptr;
    tsmen* sales = nullptr;
    TTableChanges* changes = nullptr;
    std::function<std::int16_t()> user;
    // A table other than the open one changed: the other terminals hear of it.
    std::function<void(std::size_t table)> tableChanged;
    // A number on the touch keypad; none when cancelled.
    std::function<std::optional<int>(const std::string& title)> askNumber;
    // The payments, started once the panels are closed.
    std::function<void(std::vector<std::size_t> units)> payChosen;
    // What the units chosen would cost paid alone, shown before they are paid.
    std::function<double(const std::vector<std::size_t>& units)> chosenCost;
    std::function<void(std::size_t shares)> payShares;
};

class TAdvancedFunctions {
public:
    // The two panels are made once, without a parent: the frame window borrows them.
    explicit TAdvancedFunctions(TAdvancedFunctionsParts parts);
    ~TAdvancedFunctions();
    TAdvancedFunctions(const TAdvancedFunctions&) = delete;
    TAdvancedFunctions& operator=(const TAdvancedFunctions&) = delete;

    // The "Advanced" button: the menu off, and the work handed to the main thread.
    void Start();
    // The work itself (main thread): the prompt, then the panels until "Finish".
    void Run();
    bool Running() const { return m_running; }

    QWidget* AdvancedPanel() const { return m_advancedPanel; }
    QWidget* ReversePanel() const { return m_reversePanel; }
    QWidget* ItemsPanel() const { return m_itemsPanel; }
    // What the items panel says the chosen items cost ("To pay: 14.20"); empty when moving.
    QString ChosenCostText() const;
    // The panel the functions are on; none while they ask for a number or are changing panels
    // (a choice has been pressed and its panel is not up yet).
    QWidget* CurrentPanel() const;

private:
    // The prompts of a choice (table number, shares) are asked from the loop, not from the click,
    // so that a press never waits for them.
    enum class TState { Choose, ReverseItem, ReverseSale, MoveItems, MoveToTable, MergeTables, SplitBill, SplitEvenly, Finished };

    void BuildAdvancedPanel();
    void BuildReversePanel();
    void BuildItemsPanel();
    void FillReverseList();
    void FillItemsList(TState shown);
    void ShowChosenCost();
    void ReverseSelected();
    std::vector<std::size_t> ChosenUnits() const;
    void MoveChosen();
    void PayChosen();
    void MergeTables();
    void SplitEvenly();

    TAdvancedFunctionsParts m_parts;
    QWidget* m_advancedPanel;
    QWidget* m_reversePanel;
    QListWidget* m_reverseList = nullptr;
    QPushButton* m_reverseButton = nullptr;
    std::vector<TReversibleLine> m_entries;
    QWidget* m_itemsPanel;
    QLabel* m_itemsTitle = nullptr;
    QListWidget* m_itemsList = nullptr;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_payButton = nullptr;
    QLabel* m_costLabel = nullptr;
    // What runs once the panels are closed (a payment).
    std::function<void()> m_afterFinish;
    TState m_state = TState::Finished;
    // The state whose panel is up.
    TState m_shown = TState::Finished;
    bool m_running = false;
};

// Hands TAdvancedFunctions::Run to the main thread and frees itself.
class TAdvancedFunctionsThread : public TThreadX {
public:
    explicit TAdvancedFunctionsThread(TAdvancedFunctions& functions);

protected:
    void ExecuteX() override;

private:
    TAdvancedFunctions& m_functions;
};

} // namespace zentova
