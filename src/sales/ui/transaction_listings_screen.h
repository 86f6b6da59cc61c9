// The "Transaction History" screen of the main menu's "Transaction Listings": one link per
// history (sales, purchase orders, goods received notes) that opens the history screen ("View")
// on its file, and "Finish" back to the main menu. The listing itself is history_screen.h.
#pragma once

#include "common/screen.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace zentova {

class TClickArea;
class THistoryScreen;

inline constexpr const char* kTransactionListingsTitle = "Transaction History";

// A link of the screen: its control name, the history's file and caption.
struct THistoryLink {
    const char* name;
    const char* fileCode;
    const char* caption;
    // Whether the history can be opened before the purchase orders are part of the program.
    bool purchases;
};

// The links in the order they are shown.
const std::vector<THistoryLink>& HistoryLinks();

class TTransactionListingsScreen : public TScreen {
public:
    // The panel belongs to `owner` while it is not shown. Without `purchaseHistories` the purchase
    // links show as operations that are not available.
    TTransactionListingsScreen(TScreenNavigator& flow, THistoryScreen& history, QWidget* owner,
                               bool purchaseHistories = false);

    QWidget* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

    // A link: the history screen is opened on that link's file.
    void LinkClicked(const THistoryLink& link);
    // Makes the purchase links available or not (their pictures grey when not).
    void SetPurchaseHistories(bool available);

private:
    TScreenNavigator& m_flow;
    THistoryScreen& m_history;
    QWidget* m_panel;
    std::vector<std::pair<TClickArea*, QLabel*>> m_purchaseLinks;
};

} // namespace zentova
