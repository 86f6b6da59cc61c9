// The "Advanced Functions" and "Reverse Confirmed Item" panels and the worker that starts them.
#include "sales/ui/advanced_functions.h"

#include "common/implicit_sync.h"
#include "common/ui/alert_window.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace zentova {

namespace {

constexpr int kPanelWidth = 208;
constexpr int kPanelHeight = 380;

QLabel* AddLabel(QWidget* panel, const QString& text, QRect place, bool title = false)
{
    auto* label = new QLabel(text, panel);
    label->setGeometry(place);
    label->setWordWrap(true);
    if (title) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(12);
        label->setFont(font);
    }
    return label;
}

QPushButton* AddButton(QWidget* panel, const char* name, const QString& caption, QRect place)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

} // namespace

TAdvancedFunctions::TAdvancedFunctions(TAdvancedFunctionsParts parts)
    : m_parts(std::move(parts)), m_advancedPanel(new QWidget), m_reversePanel(new QWidget)
{
    BuildAdvancedPanel();
    BuildReversePanel();
}

TAdvancedFunctions::~TAdvancedFunctions()
{
    delete m_advancedPanel;
    delete m_reversePanel;
}

void TAdvancedFunctions::BuildAdvancedPanel()
{
    m_advancedPanel->setObjectName("advpanel");
    m_advancedPanel->resize(kPanelWidth, kPanelHeight);
    AddLabel(m_advancedPanel, "Advanced Functions", {8, 8, 192, 24}, true);
    struct TChoice {
        const char* name;
        const char* caption;
        const char* text;
        std::function<void()> press;
    } const choices[] = {
        {"advreverseitembtn", "Reverse Confirmed Item", "Reverse an item that has already been confirmed (sent to kitchen):",
         [this] { m_state = TState::ReverseItem; }},
        {"advreversesalebtn", "Reverse Completed Sale", "Reverse a sale that has already been completed (cashed-up):",
         [this] { m_state = TState::ReverseSale; }},
        {"advdrawerbtn", "Open Drawer", "Open the cash drawer without a sale:",
         [this] {
             if (m_parts.openDrawer)
                 m_parts.openDrawer();
         }},
        {"advfinishbtn", "Finish", "Click Finish if you're done:", [this] { m_state = TState::Finished; }},
    };
    int top = 40;
    for (const auto& choice : choices) {
        AddLabel(m_advancedPanel, choice.text, {8, top, 192, 36});
        auto* button = AddButton(m_advancedPanel, choice.name, choice.caption, {8, top + 38, 192, 40});
        QObject::connect(button, &QPushButton::clicked, m_advancedPanel, choice.press);
        top += 84;
    }
}

void TAdvancedFunctions::BuildReversePanel()
{
    m_reversePanel->setObjectName("revpanel");
    m_reversePanel->resize(kPanelWidth, kPanelHeight);
    AddLabel(m_reversePanel, "Reverse Confirmed Item", {8, 8, 192, 24}, true);
    m_reverseList = new QListWidget(m_reversePanel);
    m_reverseList->setObjectName("revitembox");
    m_reverseList->setAccessibleName("Confirmed Items");
    m_reverseList->setGeometry(8, 40, 192, 232);
    m_reverseButton = AddButton(m_reversePanel, "revreversebtn", "Reverse Confirmed Item", {8, 280, 192, 40});
    auto* finish = AddButton(m_reversePanel, "revfinishbtn", "Finish", {8, 328, 192, 40});
    QObject::connect(m_reverseList, &QListWidget::currentRowChanged, m_reversePanel,
                     [this](int row) { m_reverseButton->setEnabled(row >= 0); });
    QObject::connect(m_reverseButton, &QPushButton::clicked, m_reversePanel, [this] { ReverseSelected(); });
    QObject::connect(finish, &QPushButton::clicked, m_reversePanel, [this] { m_state = TState::Choose; });
}

void TAdvancedFunctions::FillReverseList()
{
    m_entries = ReversibleLines(m_parts.order(), m_parts.categories());
    m_reverseList->clear();
    for (const auto& entry : m_entries)
        m_reverseList->addItem(ToQString(entry.caption));
    m_reverseButton->setEnabled(false);
}

void TAdvancedFunctions::ReverseSelected()
{
    const int row = m_reverseList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return;
    try {
        ReverseConfirmedItem(m_parts.order(), *m_parts.reversed, m_entries[row].category, m_entries[row].item);
    } catch (const EReverseItemError& error) {
        // The command ends; the order and the panel stay as they were.
        alertuser(error.what(), "Error");
        return;
    }
    m_entries.erase(m_entries.begin() + row);
    delete m_reverseList->takeItem(row);
    m_reverseList->setCurrentRow(std::min(row, m_reverseList->count() - 1));
    m_reverseButton->setEnabled(m_reverseList->currentRow() >= 0);
    if (m_parts.redrawOrderList)
        m_parts.redrawOrderList();
}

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

void TAdvancedFunctions::Run()
{
    m_running = true;
    m_parts.enableSalesMenu(false);
    m_state = !m_parts.managerPrompt || m_parts.managerPrompt() ? TState::Choose : TState::Finished;
    while (m_state != TState::Finished) {
        const TState shown = m_state;
        if (shown == TState::ReverseSale) {
            SMenAlert(kNotYetImplemented);
            m_state = TState::Finished;
            break;
        }
        QWidget* panel = shown == TState::Choose ? m_advancedPanel : m_reversePanel;
        if (shown == TState::ReverseItem)
            FillReverseList();
        ShellWindows().ShowOverOrderScreen(panel, m_parts.place(), [this, shown] { return m_state != shown; });
        // Without a frame window to show the panel in, nothing could change the state.
        if (m_state == shown)
            m_state = TState::Finished;
    }
    m_parts.enableSalesMenu(true);
    m_running = false;
}

TAdvancedFunctionsThread::TAdvancedFunctionsThread(TAdvancedFunctions& functions) : m_functions(functions) {}

void TAdvancedFunctionsThread::ExecuteX()
{
    ImplicitSynchronize("", [this] { m_functions.Run(); }, this);
}

} // namespace zentova
