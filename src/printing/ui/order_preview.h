// The preview of a purchase order or goods-received note: its full document in the document
// preview window.
#pragma once

#include "printing/order_document.h"

namespace zentova {

// Shows the order's document with its values and details, titled "Preview for Purchase Order "
// (or "Goods Received Note ") + number + 1, and returns when the preview is closed.
void PreviewOrder(const transrec& order, TOrderKind kind, const TOrderContext& context);

} // namespace zentova
