// The transaction history (screen "View"): the transactions of a file for a chosen period, with
// "Preview", "Print" and, for the sales file, "Reverse" and "Save" / "Don't Save". Which file and
// caption it shows is set by Open before the screen is changed to. The listing rules are
// sales/transaction_history.h.
#pragma once

#include "common/screen.h"
#include "sales/transaction_file.h"
#include "printing/order_document.h"
#include "stock/stock_record.h"
#include "stock/stock_table.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QDateEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace zentova {

class TClickArea;
class TDocumentPrinter;
class TMenuVersions;
class TReceiptRenderer;
class TSettings;
class TStockTable;
class TTables;
class tsmen;

inline constexpr const char* kSalesHistoryCaption = "Sales Transaction History";
inline constexpr const char* kPurchaseHistoryCaption = "Purchase Orders Transaction History";
inline constexpr const char* kReceivedHistoryCaption = "Goods Received Notes Transaction History";

struct THistoryScreenParts {
    TScreenNavigator* flow = nullptr;
    TSettings* settings = nullptr;
    tsmen* sales = nullptr;
    TMenuVersions* menuVersions = nullptr;
    TTables* tables = nullptr;
    TStockTable* stock = nullptr;
    std::function<const TReceiptRenderer&()> renderer;
    std::function<TDocumentPrinter*()> printer;
    // Shows a picture in a preview window with the caption.
    std::function<void(const QImage& picture, const std::string& caption)> preview;
    // The order documents of the purchase histories: their previews and printing.
    std::function<void(const transrec& order, TOrderKind kind, const std::string& caption)> previewOrder;
    std::function<void(const transrec& order, TOrderKind kind)> printOrder;
    // "Load Purchase Orders Module" of the purchase histories.
    std::function<void()> loadPurchaseOrders;
    // The "Make A Sale" link of the sales history; without it (a network server) the link and
    // its "Related Tasks" heading are not there.
    std::function<void()> makeASale;
    // The sales file is shared with the other terminals of a network: saving the history holds
    // their write token from reading the file again to the end of the rewrite, so that no sale
    // is appended in between (none: nobody else writes to it).
    std::function<void()> holdSalesFile;
    std::function<void()> releaseSalesFile;
};

class THistoryScreen : public TScreen {
public:
    explicit THistoryScreen(THistoryScreenParts parts);
    ~THistoryScreen() override;

    // The file ("DAT", "PHF", "RCV") and caption of the next visit.
    void Open(const std::string& fileCode, const std::string& caption);

    QWidget* Panel() const { return m_panel; }
    // Shown while the file is read or written (reading counts up, writing down).
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QTreeWidget* List() const { return m_list; }
    const TTransArray& Transactions() const { return m_transactions; }
    bool Modified() const { return m_modified; }

    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;
    bool KeyDown(int key, std::uint32_t nativeKey) override;

    // Lists the period of the date boxes.
    void RefreshView();
    void Preview();
    void Print();
    void Reverse();

private:
    bool IsSales() const { return m_fileCode == "DAT"; }
    TOrderKind DocumentKind() const;
    void AddRelatedTasks();
    // The transaction of the selected row; none when nothing is selected.
    std::optional<std::size_t> Selected() const;
    QImage Receipt(const transrec& transaction) const;
    // Rewrites the sales file from the list, with the sales appended since it was read.
    void SaveSales();
    void LoadVersion(std::uint32_t version);
    void LoadDefaultVersion();

    THistoryScreenParts m_parts;
    std::string m_fileCode = "DAT";
    std::string m_caption = kSalesHistoryCaption;
    QWidget* m_panel;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QTreeWidget* m_list;
    QPushButton* m_preview;
    QPushButton* m_print;
    QPushButton* m_reverse;
    QPushButton* m_finish;
    QPushButton* m_purchaseOrders;
    QWidget* m_relatedTasks = nullptr;
    TClickArea* m_save;
    TClickArea* m_dontSave;
    QProgressBar* m_progressBar;
    std::unique_ptr<TTransProgress> m_progress;
    TTransArray m_transactions;
    // The live stock when the screen was entered.
    stockarray m_stockOnEntry;
    // What the visit's reversals changed in the stock, oldest first: a client has already told the
    // server, which must take it back when the visit ends unsaved.
    std::vector<TStockChange> m_reversalChanges;
    bool m_modified = false;
    bool m_refreshing = false;
};

} // namespace zentova
