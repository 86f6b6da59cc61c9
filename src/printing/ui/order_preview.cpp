// The preview of an order document.
#include "printing/ui/order_preview.h"

#include "printing/ui/show_document.h"

namespace zentova {

// Draws the whole order with its values and details, then shows it in the preview window titled
// for the order's kind and number.
void PreviewOrder(const transrec& order, TOrderKind kind, const TOrderContext& context)
{
    TOrderCells cells;
    const QImage picture = GetOrder(order, cells, {}, TOrderValues::Show, TOrderDetails::Show, kind, context);
    ShowDocument(picture, OrderPreviewCaption(order.number, kind));
}

} // namespace zentova
