// The table-selection screen ("SELECT TABLE"): a page of table buttons coloured by owner, paged
// by "Previous Page" and "Next Page", left by "No Change" or by touching a table, which opens its
// order on the sale screen. Where the buttons go is LayoutTablePage; who may open which table is
// TTables. A table timer returns to sign-in after five idle minutes.
#pragma once

#include "common/screen.h"
#include "sales/table_layout.h"
#include "sales/ui/sales_road_parts.h"
#include "sales/tables.h"

#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace zentova {

class TShellWindows;
class TUsers;

// The table screen's window: the sign-in window's width, tall enough for "No Change".
inline constexpr int kTableScreenWidth = 739;
inline constexpr int kTableScreenHeight = 474;
inline constexpr const char* kSelectTableTitle = "SELECT TABLE";

struct TTableScreenParts : TSalesRoadParts {
    // A table was opened: the other terminals learn of its order.
    std::function<void(std::size_t table)> orderOpened;
};

class TTableScreen : public TScreen {
public:
    explicit TTableScreen(TTableScreenParts parts);
    ~TTableScreen() override;

    QWidget* Panel() const { return m_panel; }
    QLabel* TitleLabel() const { return m_title; }
    QLabel* ClockLabel() const { return m_clock; }
    // The button of a table (one per table, parked when not on the page).
    QPushButton* TableButton(std::size_t table) const;
    const TTablePage& Page() const { return m_page; }
    TTableColour ColourOf(std::size_t table) const;
    const QTimer& TableTimer() const { return m_tableTimer; }

    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

    void ShowPage(std::size_t start);
    void TableTouched(std::size_t table);
    void NoChange();
    // Redraws the tables' colours after another terminal changed an order (while shown).
    void Refresh();

private:
    void BuildButtons();
    void LoadTables();
    void DeLoadTables();
    static void Place(QWidget* button, const TRect& rect);

    TTableScreenParts m_parts;
    QWidget* m_panel;
    QLabel* m_title;
    QLabel* m_clock;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_noChange;
    QPushButton* m_help;
    std::vector<QPushButton*> m_tableButtons;
    std::vector<TTableColour> m_colours;
    TTablePage m_page;
    QTimer m_tableTimer;
};

} // namespace zentova
