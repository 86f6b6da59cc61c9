// The table-selection screen's widgets and steps.
#include "sales/ui/table_screen.h"

#include "common/text_utils.h"
#include "common/timer_scale.h"
#include "common/ui/dialog_host.h"
#include "common/ui/screen_clock.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "sales/button_layout.h"
#include "store/users.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace zentova {

namespace {

// Point size of the table numbers on their buttons; the title label uses 16.
constexpr int kTableFontSize = 15;

// Turns an owner colour into a button style sheet. Normal yields an empty string, and setting an
// empty style sheet clears an earlier blue or grey, so a table that goes back to Normal loses its
// colour.
QString ColourStyle(TTableColour colour)
{
    switch (colour) {
    case TTableColour::Blue:
        return "QPushButton { background-color: rgb(0, 0, 255); color: white; }";
    case TTableColour::Grey:
        return "QPushButton { background-color: rgb(128, 128, 128); color: white; }";
    case TTableColour::Normal:
        break;
    }
    return {};
}

// Every button made here has Qt::NoFocus, so touching one never takes keyboard focus or draws a
// focus frame.
QPushButton* MakeButton(QWidget* panel, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The panel is a child of the main window and every label and button is a child of the panel, so
// Qt deletes them with it. The panel starts hidden and is shown only by Enter.
TTableScreen::TTableScreen(TTableScreenParts parts)
    : TScreen(TScreenCode::Table), m_parts(std::move(parts)), m_panel(new QWidget(m_parts.mainWindow)),
      m_title(new QLabel(m_panel)), m_clock(new QLabel(m_panel)),
      m_previous(MakeButton(m_panel, "tabprevbtn", kPreviousPageCaption)),
      m_next(MakeButton(m_panel, "tabnextbtn", kNextPageCaption)),
      m_noChange(MakeButton(m_panel, "tabnochangebtn", kNoChangeCaption)), m_help(MakeButton(m_panel, "tabhelpbtn", "?"))
{
    m_panel->setObjectName("tabpanel");
    m_panel->resize(kTableScreenWidth, kTableScreenHeight);
    m_panel->hide();
    m_title->setObjectName("tabtitlab");
    m_title->setGeometry(20, 12, 520, 32);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_clock->setObjectName("tabclocklab");
    // The clock is right-aligned in a box from x 579 to 689 (739 - 160, 110 wide), to the left of
    // the help button, which sits 16 pixels from the right edge.
    m_clock->setGeometry(kTableScreenWidth - 160, 12, 110, 24);
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_help->setAccessibleName("Help");
    m_help->setGeometry(kTableScreenWidth - 16 - kHelpButtonSize, 12, kHelpButtonSize, kHelpButtonSize);
    // The clock label is registered only when `windows` is given.
    if (m_parts.windows)
        m_parts.windows->Clock().AddLabel(m_clock);

    // Previous asks PreviousPageStart for the start before the current page, and Next takes the
    // start that follows it. m_panel is the context object, so these connections go when the panel
    // is deleted.
    QObject::connect(m_previous, &QPushButton::clicked, m_panel, [this] { ShowPage(PreviousPageStart(m_page.start)); });
    QObject::connect(m_next, &QPushButton::clicked, m_panel, [this] { ShowPage(m_page.NextStart()); });
    QObject::connect(m_noChange, &QPushButton::clicked, m_panel, [this] { NoChange(); });
    QObject::connect(m_help, &QPushButton::clicked, m_panel, [this] { OpenHelp(m_panel->window()); });

    // Single-shot: the timeout fires once per Enter. It clicks No Change, so an idle screen takes
    // the same path as a user going back to sign-in, which signs the user out in Leave.
    m_tableTimer.setSingleShot(true);
    QObject::connect(&m_tableTimer, &QTimer::timeout, m_panel, [this] { m_noChange->click(); });
}

TTableScreen::~TTableScreen() = default;

// Returns nullptr for an index past the built buttons, for example before the first Enter.
QPushButton* TTableScreen::TableButton(std::size_t table) const
{
    return table < m_tableButtons.size() ? m_tableButtons[table] : nullptr;
}

// Gives Normal for an index with no loaded colour.
TTableColour TTableScreen::ColourOf(std::size_t table) const
{
    return table < m_colours.size() ? m_colours[table] : TTableColour::Normal;
}

void TTableScreen::Place(QWidget* button, const TRect& rect)
{
    button->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

// One button per table, made again only when the number of tables changed.
void TTableScreen::BuildButtons()
{
    // With the same count, the existing buttons and their connections are kept. Otherwise all of
    // them are deleted and made again.
    const std::size_t count = m_parts.tables->Count();
    if (m_tableButtons.size() == count)
        return;
    qDeleteAll(m_tableButtons);
    m_tableButtons.clear();
    for (std::size_t table = 0; table < count; ++table) {
        // The name is set just after, with 1-based numbers: table 0 gets caption "1" and name
        // "tabtable1btn".
        auto* button = MakeButton(m_panel, "", QString::number(table + 1));
        button->setObjectName(QString("tabtable%1btn").arg(table + 1));
        QFont font = button->font();
        font.setPointSize(kTableFontSize);
        button->setFont(font);
        button->resize(kTableButtonSize, kTableButtonSize);
        // New buttons are parked at kParkedTop until ShowPage places them. The lambda keeps its
        // table index by value.
        button->move(0, kParkedTop);
        QObject::connect(button, &QPushButton::clicked, m_panel, [this, table] { TableTouched(table); });
        m_tableButtons.push_back(button);
    }
}

void TTableScreen::ShowPage(std::size_t start)
{
    // Every button is parked first, keeping its x, and only the tables of the new page are then
    // placed, so buttons from the last page do not stay on screen. Previous and Next show only
    // when the layout gives them a rect.
    m_page = LayoutTablePage(m_tableButtons.size(), start);
    for (auto* button : m_tableButtons)
        button->move(button->x(), kParkedTop);
    for (const auto& place : m_page.tables)
        Place(m_tableButtons[place.table], place.rect);
    m_previous->setVisible(m_page.previousPage.has_value());
    if (m_page.previousPage)
        Place(m_previous, *m_page.previousPage);
    m_next->setVisible(m_page.nextPage.has_value());
    if (m_page.nextPage)
        Place(m_next, *m_page.nextPage);
    Place(m_noChange, m_page.noChange);
}

void TTableScreen::LoadTables()
{
    // The colours come from TTables for the current user, cast to a 16-bit id, and each button is
    // then styled from its table's colour.
    m_colours = m_parts.tables->LoadTables(static_cast<std::int16_t>(m_parts.users->CurrentUser()));
    for (std::size_t table = 0; table < m_tableButtons.size(); ++table)
        m_tableButtons[table]->setStyleSheet(ColourStyle(m_colours[table]));
}

void TTableScreen::Refresh()
{
    // A hidden screen is skipped, since Enter loads the colours anyway.
    if (m_panel->isVisible())
        LoadTables();
}

void TTableScreen::DeLoadTables()
{
    // One Normal per button and no style sheets, so ColourOf reports Normal while the screen is
    // not shown.
    m_colours.assign(m_tableButtons.size(), TTableColour::Normal);
    for (auto* button : m_tableButtons)
        button->setStyleSheet({});
}

void TTableScreen::Enter(TScreenCode /*previous*/)
{
    // BuildButtons must come first, because ShowPage and LoadTables both index the buttons.
    BuildButtons();
    const TUsers& users = *m_parts.users;
    const int user = users.CurrentUser();
    std::string title = kSelectTableTitle;
    // The user index is range-checked. With no valid user the title is plain "SELECT TABLE";
    // otherwise it becomes "SELECT TABLE: " followed by the user's name in upper case.
    if (user >= 0 && user < static_cast<int>(users.Users().size()))
        title += ": " + UpperCase(users.Users()[static_cast<std::size_t>(user)].name);
    m_title->setText(ToQString(title));
    // Each entry starts again on the first page.
    ShowPage(0);
    LoadTables();
    m_parts.windows->ShowSalesPanel(m_panel, QSize(kTableScreenWidth, kTableScreenHeight), TMainWindowPlace::Centred);
    m_parts.windows->Clock().Start();
    // The idle timer is restarted on every entry.
    m_tableTimer.start(ScaledInterval(kTableTimeoutMs));
}

bool TTableScreen::Leave(TScreenCode target)
{
    // The timer is stopped first so it cannot click No Change on a hidden screen.
    m_tableTimer.stop();
    m_parts.windows->Clock().Stop();
    DeLoadTables();
    m_panel->hide();
    // Only a return to sign-in ends the user's session; going to the sale screen keeps the user.
    if (target == TScreenCode::Login)
        m_parts.users->SignOutCurrentUser();
    return true;
}

// When OpenTable refuses, the screen stays as it is: no notice is sent and no change is made.
void TTableScreen::TableTouched(std::size_t table)
{
    // A table another user has open stays shut.
    if (!m_parts.tables->OpenTable(table, static_cast<std::int16_t>(m_parts.users->CurrentUser())))
        return;
    if (m_parts.orderOpened)
        m_parts.orderOpened(table);
    m_parts.flow->ChangeScreen(TScreenCode::Sales);
}

// Goes to sign-in; Leave then signs the current user out.
void TTableScreen::NoChange() { m_parts.flow->ChangeScreen(TScreenCode::Login); }

} // namespace zentova
