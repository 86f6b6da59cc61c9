// The set-up screen.
#include "shell/ui/config_screen.h"

#include "common/ui/click_area.h"
#include "shell/ui/shell_host.h"

namespace zentova {

namespace {

constexpr int kGridWidth = 250;
constexpr int kGridHeight = 60;
constexpr int kGridLeft = 20;
constexpr int kGridTop = 70;
constexpr int kColumns = 2;
constexpr int kLinkWidth = 215;
// Two 250-wide columns with a 20 margin each side: 540.
constexpr int kPanelWidth = kGridLeft * 2 + kGridWidth * kColumns;

} // namespace

const std::vector<TConfigLink>& ConfigLinks()
{
    static const std::vector<TConfigLink> links{
        {"cnfusrxpt", "Users Master File", TScreenCode::User},
        {"cnfinvxpt", "Inventory Master File", TScreenCode::F},
        {"cnfmedxpt", "Sales Items Master File", TScreenCode::MEdit},
        {"cnfrgenxpt", "Receipt Generation Master File", TScreenCode::RGen},
        {"cnfprnxpt", "Printers Master File", TScreenCode::Print},
        {"cnfvatxpt", "VAT + Sales Tax Master File", TScreenCode::VAT},
        {"cnfsupxpt", "Suppliers Master File", TScreenCode::Sup},
        {"cnfsecxpt", "Security + Performance Master File", TScreenCode::Sec},
        {"cnfsdtxpt", "Order Generation Master File", TScreenCode::SDT},
        {"cnffinisharea", "Finish", TScreenCode::Main},
    };
    return links;
}

TConfigPanel::TConfigPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("cnfpanel");
    // Rows round up: ten links give (10 + 1) / 2 = 5 rows and a height of 70 + 5 x 60 + 20 = 390.
    const int rows = (static_cast<int>(ConfigLinks().size()) + kColumns - 1) / kColumns;
    resize(kPanelWidth, kGridTop + rows * kGridHeight + kGridLeft);
    auto* background = new QLabel(this);
    background->setObjectName("cnfbkxpb");
    background->setGeometry(rect());
    auto* heading = new QLabel("Master Files", this);
    heading->setObjectName("cnfmasterxpr");
    heading->setGeometry(kGridLeft, 16, kPanelWidth - 2 * kGridLeft, 40);
    int cell = 0;
    for (const TConfigLink& link : ConfigLinks()) {
        // Each link sits on the grid with its arrow before it; the link is wider than its text so
        // that a touch beside it still counts.
        const int left = kGridLeft + (cell % kColumns) * kGridWidth;
        const int top = kGridTop + (cell / kColumns) * kGridHeight;
        auto* arrow = new QLabel(this);
        // The arrow's name is the link's name with its last 3 characters ("xpt") or else its last
        // 4 dropped, plus "mov": "cnfusrxpt" gives "cnfusrmov", "cnffinisharea" gives
        // "cnffinishmov".
        arrow->setObjectName(QString(link.Name).chopped(QString(link.Name).endsWith("xpt") ? 3 : 4) + "mov");
        arrow->setGeometry(left, top + 4, 24, 24);
        auto* area = new TClickArea(link.Name, link.Caption, this);
        area->setText(link.Caption);
        area->setGeometry(left + 30, top + 4, kLinkWidth, 24);
        ++cell;
    }
}

TConfigScreen::TConfigScreen(TScreenNavigator& flow, TShellHost& host, QWidget* owner)
    : TScreen(TScreenCode::Config), m_flow(flow), m_host(host), m_panel(new TConfigPanel(owner))
{
    m_panel->hide();
    for (const TConfigLink& link : ConfigLinks()) {
        // The lookup relies on the panel having built one area under each link's name; `link`
        // refers into the static list, so the captured reference stays valid.
        auto* area = m_panel->findChild<TClickArea*>(link.Name);
        QObject::connect(area, &TClickArea::clicked, [this, &link] { LinkClicked(link); });
    }
}

bool TConfigScreen::Leave(TScreenCode)
{
    m_panel->hide();
    return true;
}

void TConfigScreen::Enter(TScreenCode)
{
    m_host.Interchange(m_panel, "Setup And Master Files");
    // Master-file screens that go back return to this screen.
    m_flow.SetBack(TScreenCode::Config);
}

void TConfigScreen::LinkClicked(const TConfigLink& link)
{
    // The focus is taken first so the active control's leave handler runs before the screen
    // changes.
    m_host.Defocus();
    if (link.Target == TScreenCode::Sup)
        m_flow.SetBack(TScreenCode::DefParam);
    // The result is not checked: a refused change leaves this screen and its panel showing.
    m_flow.ChangeScreen(link.Target);
}

} // namespace zentova
