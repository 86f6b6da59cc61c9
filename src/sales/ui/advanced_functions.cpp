// The "Advanced Functions" panel, its "Reverse Confirmed Item" panel and the panel that chooses the
// items to move or to pay, and the worker that starts them.
#include "sales/ui/advanced_functions.h"

#include "common/implicit_sync.h"
#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace zentova {

namespace {

constexpr int kPanelWidth = 208;
constexpr int kPanelHeight = 380;
// The choices fill the whole height of the side panel.
constexpr int kAdvancedPanelHeight = 600;
// Eight choices: a small label over a touch-sized button each.
constexpr int kChoicePitch = 70;
// Label, a 2-pixel gap and button take 26 + 2 + 40 = 68 of each 70-pixel step, so the eighth
// choice starts at 40 + 7 × 70 = 530 and its button ends at 598, inside the 600-pixel panel.
constexpr int kChoiceLabelHeight = 26;
constexpr int kChoiceButtonHeight = 40;

enum class TLabelStyle { Plain, Title, Small };

// Labels wrap within their rectangle; Title is bold at 12 points, Small is 8 points, Plain keeps
// the widget's own font.
QLabel* AddPanelLabel(QWidget* panel, const QString& text, QRect place, TLabelStyle style = TLabelStyle::Plain)
{
    auto* label = new QLabel(text, panel);
    label->setGeometry(place);
    label->setWordWrap(true);
    QFont font = label->font();
    if (style == TLabelStyle::Title) {
        font.setBold(true);
        font.setPointSize(12);
    } else if (style == TLabelStyle::Small) {
        font.setPointSize(8);
    }
    label->setFont(font);
    return label;
}

// The button belongs to `panel` through Qt's parent and never takes keyboard focus, so a touch
// leaves focus where it was.
QPushButton* AddTouchButton(QWidget* panel, const char* name, const QString& caption, QRect place)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

} // namespace

// The three panels are built once here and only refilled later; the Build methods set the list,
// label and button pointers that the rest of the class uses, so they stay valid for the object's
// life.
TAdvancedFunctions::TAdvancedFunctions(TAdvancedFunctionsParts parts)
    : m_parts(std::move(parts)), m_advancedPanel(new QWidget), m_reversePanel(new QWidget), m_itemsPanel(new QWidget)
{
    BuildAdvancedPanel();
    BuildReversePanel();
    BuildItemsPanel();
}

// The panels have no parent, so they are deleted here; Qt deletes their child labels, lists and
// buttons with them, and the connections made with a panel as context end too.
TAdvancedFunctions::~TAdvancedFunctions()
{
    delete m_advancedPanel;
    delete m_reversePanel;
    delete m_itemsPanel;
}

void TAdvancedFunctions::BuildAdvancedPanel()
{
    m_advancedPanel->setObjectName("advpanel");
    m_advancedPanel->resize(kPanelWidth, kAdvancedPanelHeight);
    AddPanelLabel(m_advancedPanel, "Advanced Functions", {8, 8, 192, 24}, TLabelStyle::Title);
    // Each entry pairs a button's object name, caption and the label above it with what a press
    // does; most only set m_state, which the waiting loop in Run reads to close this panel and go
    // on.
    struct TChoice {
        const char* name;
        const char* caption;
        const char* text;
        std::function<void()> chosen;
    } const choices[] = {
        {"advreverseitembtn", "Reverse Confirmed Item", "Reverse an item that has already been confirmed (sent to kitchen):",
         [this] { m_state = TState::ReverseItem; }},
        {"advreversesalebtn", "Reverse Completed Sale", "Reverse a sale that has already been completed (cashed-up):",
         [this] { m_state = TState::ReverseSale; }},
        {"advdrawerbtn", "Open Drawer", "Open the cash drawer without a sale:",
         [this] {
             // Open Drawer changes no state, so the panel stays up after the pulse.
             if (m_parts.openDrawer)
                 m_parts.openDrawer();
         }},
        {"advmoveitemsbtn", "Move Items", "Move confirmed items to another table:", [this] { m_state = TState::MoveItems; }},
        {"advmergetablesbtn", "Merge Tables", "Bring every item of another of your tables here:", [this] { m_state = TState::MergeTables; }},
        {"advsplitbillbtn", "Split Bill", "Pay for some of the items now:", [this] { m_state = TState::SplitBill; }},
        {"advsplitevenlybtn", "Split Evenly", "Pay the bill in equal shares:", [this] { m_state = TState::SplitEvenly; }},
        {"advfinishbtn", "Finish", "Click Finish if you're done:", [this] { m_state = TState::Finished; }},
    };
    int top = 40;
    for (const auto& choice : choices) {
        AddPanelLabel(m_advancedPanel, choice.text, {8, top, 192, kChoiceLabelHeight}, TLabelStyle::Small);
        auto* button = AddTouchButton(m_advancedPanel, choice.name, choice.caption,
                                 {8, top + kChoiceLabelHeight + 2, 192, kChoiceButtonHeight});
        QObject::connect(button, &QPushButton::clicked, m_advancedPanel, choice.chosen);
        top += kChoicePitch;
    }
}

void TAdvancedFunctions::BuildReversePanel()
{
    m_reversePanel->setObjectName("revpanel");
    m_reversePanel->resize(kPanelWidth, kPanelHeight);
    AddPanelLabel(m_reversePanel, "Reverse Confirmed Item", {8, 8, 192, 24}, TLabelStyle::Title);
    m_reverseList = new QListWidget(m_reversePanel);
    m_reverseList->setObjectName("revitembox");
    m_reverseList->setAccessibleName("Confirmed Items");
    m_reverseList->setGeometry(8, 40, 192, 232);
    m_reverseButton = AddTouchButton(m_reversePanel, "revreversebtn", "Reverse Confirmed Item", {8, 280, 192, 40});
    auto* finish = AddTouchButton(m_reversePanel, "revfinishbtn", "Finish", {8, 328, 192, 40});
    // The Reverse button is usable only while a row is current; currentRowChanged reports -1 when
    // the list is cleared or emptied.
    QObject::connect(m_reverseList, &QListWidget::currentRowChanged, m_reversePanel,
                     [this](int row) { m_reverseButton->setEnabled(row >= 0); });
    QObject::connect(m_reverseButton, &QPushButton::clicked, m_reversePanel, [this] { ReverseSelected(); });
    // Finish here goes back to the Advanced Functions panel, not out of the functions; only the
    // Finish on that panel ends Run.
    QObject::connect(finish, &QPushButton::clicked, m_reversePanel, [this] { m_state = TState::Choose; });
}

void TAdvancedFunctions::BuildItemsPanel()
{
    m_itemsPanel->setObjectName("itemspanel");
    m_itemsPanel->resize(kPanelWidth, kAdvancedPanelHeight);
    m_itemsTitle = AddPanelLabel(m_itemsPanel, "", {8, 8, 192, 24}, TLabelStyle::Title);
    AddPanelLabel(m_itemsPanel, "Touch the items to choose them:", {8, 34, 192, 20}, TLabelStyle::Small);
    m_itemsList = new QListWidget(m_itemsPanel);
    m_itemsList->setObjectName("itemsbox");
    m_itemsList->setAccessibleName("Confirmed Items");
    // Touching a row toggles it, so several units can be chosen without a modifier key.
    m_itemsList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Rows a finger can hit.
    m_itemsList->setStyleSheet("QListWidget::item { min-height: 36px; }");
    m_itemsList->setGeometry(8, 56, 192, 356);
    m_costLabel = AddPanelLabel(m_itemsPanel, "", {8, 416, 192, 32}, TLabelStyle::Title);
    m_costLabel->setObjectName("itemscostlab");
    QObject::connect(m_itemsList, &QListWidget::itemSelectionChanged, m_itemsPanel, [this] { ShowChosenCost(); });
    // Move and Pay share one place; FillItemsList shows only the one that fits the state, and the
    // cost label only when paying.
    m_moveButton = AddTouchButton(m_itemsPanel, "itemsmovebtn", "Move To Table", {8, 452, 192, 44});
    m_payButton = AddTouchButton(m_itemsPanel, "itemspaybtn", "Pay Chosen Items", {8, 452, 192, 44});
    auto* finish = AddTouchButton(m_itemsPanel, "itemsfinishbtn", "Finish", {8, 504, 192, 44});
    // Move only sets a state: the loop in Run asks for the table number after this panel has
    // closed.
    QObject::connect(m_moveButton, &QPushButton::clicked, m_itemsPanel, [this] { m_state = TState::MoveToTable; });
    QObject::connect(m_payButton, &QPushButton::clicked, m_itemsPanel, [this] { PayChosen(); });
    QObject::connect(finish, &QPushButton::clicked, m_itemsPanel, [this] { m_state = TState::Choose; });
}

// Row i of the list is unit i of ConfirmedUnits, and captions holds one entry per unit in the same
// order; ChosenUnits relies on this to turn selected rows into unit indices.
void TAdvancedFunctions::FillItemsList(TState shown)
{
    const bool moving = shown == TState::MoveItems;
    m_itemsTitle->setText(moving ? "Move Items" : "Split Bill");
    m_moveButton->setVisible(moving);
    m_payButton->setVisible(!moving);
    m_costLabel->setVisible(!moving);
    const TOrderLines& lines = m_parts.order().lines;
    const TCategoryList& categories = m_parts.categories();
    const std::vector<TOrderUnit> units = ConfirmedUnits(lines, categories);
    const std::vector<std::string> captions = UnitCaptions(lines, units, categories);
    m_itemsList->clear();
    // Each unit with its price, its extras' included.
    for (std::size_t unit = 0; unit < units.size(); ++unit)
        m_itemsList->addItem(ToQString(captions[unit] + "  " + DoubleToStr(UnitWorth(lines, units[unit], categories))));
    // Clearing the list drops any selection, so the cost label goes back to its prompt.
    ShowChosenCost();
}

void TAdvancedFunctions::ShowChosenCost()
{
    const std::vector<std::size_t> chosen = ChosenUnits();
    if (chosen.empty() || !m_parts.chosenCost)
        m_costLabel->setText("Choose the items to pay");
    else
        m_costLabel->setText(ToQString("To pay: " + DoubleToStr(m_parts.chosenCost(chosen))));
}

QString TAdvancedFunctions::ChosenCostText() const
{
    return m_costLabel->isVisible() ? m_costLabel->text() : QString();
}

std::vector<std::size_t> TAdvancedFunctions::ChosenUnits() const
{
    std::vector<std::size_t> chosen;
    for (int row = 0; row < m_itemsList->count(); ++row)
        if (m_itemsList->item(row)->isSelected())
            chosen.push_back(static_cast<std::size_t>(row));
    return chosen;
}

void TAdvancedFunctions::MoveChosen()
{
    const std::vector<std::size_t> chosen = ChosenUnits();
    if (chosen.empty()) {
        alertuser(TableMoveText(TTableMove::NothingChosen, 0), "Move Items");
        return;
    }
    const std::optional<int> number = m_parts.askNumber(kTableNumberTitle);
    if (!number)
        return;
    // A keypad entry n names table index n − 1, so 5 gives 4; 0 or a negative entry maps to
    // Count(), an index past the last table.
    const std::size_t target = *number > 0 ? static_cast<std::size_t>(*number - 1) : m_parts.tables->Count();
    const TTableMove outcome =
        MoveUnits(*m_parts.tables, *m_parts.sales, *m_parts.changes, target, chosen, m_parts.user(), m_parts.categories());
    if (outcome != TTableMove::Done) {
        alertuser(TableMoveText(outcome, target), "Move Items");
        return;
    }
    // The target table is announced only after a successful move.
    if (m_parts.tableChanged)
        m_parts.tableChanged(target);
    // The list is rebuilt from the order as it now stands, and its selection is cleared.
    FillItemsList(TState::MoveItems);
    if (m_parts.redrawOrderList)
        m_parts.redrawOrderList();
}

void TAdvancedFunctions::MergeTables()
{
    const std::optional<int> number = m_parts.askNumber(kTableNumberTitle);
    if (!number)
        return;
    // Same mapping as for a move: entry n is table index n − 1, 0 or less gives Count().
    const std::size_t from = *number > 0 ? static_cast<std::size_t>(*number - 1) : m_parts.tables->Count();
    const TTableMove outcome = MergeTable(*m_parts.tables, *m_parts.sales, *m_parts.changes, from, m_parts.user());
    if (outcome != TTableMove::Done) {
        alertuser(TableMoveText(outcome, from), "Merge Tables");
        return;
    }
    if (m_parts.tableChanged)
        m_parts.tableChanged(from);
    if (m_parts.redrawOrderList)
        m_parts.redrawOrderList();
}

// The chosen rows are copied into the deferred call because the payment runs only after Run's loop
// ends and the panels are closed; setting Finished ends that loop.
void TAdvancedFunctions::PayChosen()
{
    const std::vector<std::size_t> chosen = ChosenUnits();
    if (chosen.empty()) {
        alertuser(TableMoveText(TTableMove::NothingChosen, 0), "Split Bill");
        return;
    }
    m_afterFinish = [this, chosen] {
        if (m_parts.payChosen)
            m_parts.payChosen(chosen);
    };
    m_state = TState::Finished;
}

void TAdvancedFunctions::SplitEvenly()
{
    // Cancel or fewer than one share leaves m_state at SplitEvenly, which Run turns back into
    // Choose; counts above kMostShares are cut, so 80 becomes 50.
    const std::optional<int> shares = m_parts.askNumber(kSharesTitle);
    if (!shares || *shares < 1)
        return;
    const auto count = std::min(static_cast<std::size_t>(*shares), kMostShares);
    m_afterFinish = [this, count] {
        if (m_parts.payShares)
            m_parts.payShares(count);
    };
    m_state = TState::Finished;
}

void TAdvancedFunctions::FillReverseList()
{
    // m_entries and the list rows stay index-aligned; ReverseSelected uses the current row to
    // index m_entries.
    m_entries = ReversibleLines(m_parts.order(), m_parts.categories());
    m_reverseList->clear();
    for (const auto& entry : m_entries)
        m_reverseList->addItem(ToQString(entry.caption));
    // After the clear no row is current, so the button stays off until one is touched.
    m_reverseButton->setEnabled(false);
}

void TAdvancedFunctions::ReverseSelected()
{
    const int row = m_reverseList->currentRow();
    // Rejects -1 when nothing is current and any row without a matching entry.
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return;
    try {
        ReverseConfirmedItem(m_parts.order(), *m_parts.reversed, m_entries[row].category, m_entries[row].item);
    } catch (const EReverseItemError& error) {
        // The command ends; the order and the panel stay as they were.
        alertuser(error.what(), "Error");
        return;
    }
    // The entry and its row go together to keep them aligned; takeItem hands the row to the
    // caller, hence the delete. The row at the same place, or the new last one, becomes current:
    // removing row 2 of 3 selects row 1, and an empty list gives -1 and disables the button.
    m_entries.erase(m_entries.begin() + row);
    delete m_reverseList->takeItem(row);
    m_reverseList->setCurrentRow(std::min(row, m_reverseList->count() - 1));
    m_reverseButton->setEnabled(m_reverseList->currentRow() >= 0);
    if (m_parts.redrawOrderList)
        m_parts.redrawOrderList();
}

// Null unless the loop has put up the panel of the present state: after a press changes m_state
// the two differ until the loop catches up, and the prompt states and Finished have no panel.
QWidget* TAdvancedFunctions::CurrentPanel() const
{
    if (!m_running || m_state != m_shown)
        return nullptr;
    switch (m_state) {
    case TState::Choose:
        return m_advancedPanel;
    case TState::ReverseItem:
        return m_reversePanel;
    case TState::MoveItems:
    case TState::SplitBill:
        return m_itemsPanel;
    default:
        return nullptr;
    }
}

// m_running is set before the thread starts, so a second press before Run begins is ignored; the
// thread frees itself when done.
void TAdvancedFunctions::Start()
{
    if (m_running)
        return;
    m_running = true;
    m_parts.enableSalesMenu(false);
    auto* thread = new TAdvancedFunctionsThread(*this);
    thread->SetFreeOnTerminate(true);
    thread->Resume();
}

// Sets m_running itself because it can also be called without Start. Without a managerPrompt hook
// the choices open at once; a refused prompt skips the loop and goes straight to the cleanup.
void TAdvancedFunctions::Run()
{
    m_running = true;
    m_afterFinish = {};
    m_parts.enableSalesMenu(false);
    m_state = !m_parts.managerPrompt || m_parts.managerPrompt() ? TState::Choose : TState::Finished;
    while (m_state != TState::Finished) {
        const TState shown = m_state;
        // Reverse Completed Sale only shows its alert and ends the functions.
        if (shown == TState::ReverseSale) {
            SMenAlert(kNotYetImplemented);
            m_state = TState::Finished;
            break;
        }
        // The prompt states have no panel: their work runs here and, when it set no new state, the
        // loop goes back to the items panel after a move or to the choices otherwise, so a
        // cancelled table number on Merge Tables shows the choices again.
        if (shown == TState::MergeTables || shown == TState::SplitEvenly || shown == TState::MoveToTable) {
            if (shown == TState::MoveToTable)
                MoveChosen();
            else
                shown == TState::MergeTables ? MergeTables() : SplitEvenly();
            if (m_state == shown)
                m_state = shown == TState::MoveToTable ? TState::MoveItems : TState::Choose;
            continue;
        }
        // m_shown is set before the panel goes up and reset after, so CurrentPanel names a panel
        // only while it is shown and its state still holds.
        m_shown = shown;
        QWidget* panel = shown == TState::Choose ? m_advancedPanel : shown == TState::ReverseItem ? m_reversePanel : m_itemsPanel;
        // The lists are refilled on each showing, so they follow the order as it stands.
        if (shown == TState::ReverseItem)
            FillReverseList();
        else if (shown != TState::Choose)
            FillItemsList(shown);
        // The call returns once a press changes m_state away from the state being shown.
        ShellWindows().ShowOverOrderScreen(panel, m_parts.place(), [this, shown] { return m_state != shown; });
        m_shown = TState::Finished;
        // Without a frame window to show the panel in, nothing could change the state.
        if (m_state == shown)
            m_state = TState::Finished;
    }
    // The menu is back on and m_running cleared before the deferred payment runs; std::exchange
    // empties m_afterFinish first, so it runs at most once per Run.
    m_parts.enableSalesMenu(true);
    m_running = false;
    if (const std::function<void()> after = std::exchange(m_afterFinish, {}))
        after();
}

TAdvancedFunctionsThread::TAdvancedFunctionsThread(TAdvancedFunctions& functions) : m_functions(functions) {}

void TAdvancedFunctionsThread::ExecuteX()
{
    ImplicitSynchronize("", [this] { m_functions.Run(); }, this);
}

} // namespace zentova
