// The preview of an order document in the program's preview window.
#include "printing/ui/order_preview.h"
#include "stock/compound_text.h"
#include "stock/stock_table.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentova {
namespace {

struct TPreviewSeen {
    std::string title;
    QSize picture;
};

// Shows the preview and closes it with its own close control, telling what it showed.
TPreviewSeen PreviewAndClose(const transrec& order, TOrderKind kind, const TOrderContext& context)
{
    TPreviewSeen seen;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "documentpreview" && window->isVisible()) {
                seen.title = window->windowTitle().toStdString();
                if (auto* image = window->findChild<QLabel*>("documentpreviewimage"))
                    seen.picture = image->pixmap().size();
                if (auto* close = window->findChild<QPushButton*>("documentpreviewclosebtn"))
                    QTest::mouseClick(close, Qt::LeftButton);
            }
    });
    PreviewOrder(order, kind, context);
    return seen;
}

TEST(OrderPreviewTest, PreviewShowsTheWholeDocumentUnderItsCaption)
{
    TStockTable stock;
    stockrec flour;
    flour.Name = "Flour";
    stock.MutableItems().push_back(flour);
    transrec order;
    order.number = 41;
    order.user = TStringsToCDT({"Billing", "Store", "Vendor", "", "13/12/2026", "20/12/2026", "30 days", ""});
    tordlistitem line;
    line.details = {{3, 72, 120}};
    order.order.lines.assign(12, line);
    const TOrderContext context{&stock, {}};

    const TPreviewSeen purchase = PreviewAndClose(order, TOrderKind::PurchaseOrder, context);
    EXPECT_EQ(purchase.title, "Preview for Purchase Order 42");
    // Twelve lines: thirteen rows, the page lengthened to keep the totals and end message.
    EXPECT_EQ(purchase.picture, QSize(649, 725));
    EXPECT_EQ(PreviewAndClose(order, TOrderKind::GoodsReceived, context).title, "Preview for Goods Received Note 42");
}

} // namespace
} // namespace zentova
