// The receipt settings' live preview, and the renderer kept for the receipt font in use.
#pragma once

#include "printing/receipt_renderer.h"

#include <memory>

namespace zentova {

// A bill for the preview transaction rendered once for its total t, then again with a gratuity
// of t / 10 and 2 x t tendered, so that every row of a paid receipt shows.
// The second rendering's layout goes to `layout` when given.
QImage PreviewReceipt(const TReceiptRenderer& renderer, const TReceiptContext& context, transrec transaction,
                      TReceiptLayout* layout = nullptr);

// One renderer for the receipt font of the moment: asking with another font builds a new one.
class TReceiptRendererCache {
public:
    const TReceiptRenderer& For(const TFontDescription& font);

private:
    std::unique_ptr<TReceiptRenderer> m_renderer;
    TFontDescription m_font;
};

} // namespace zentova
