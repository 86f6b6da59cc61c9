// The receipt preview and the renderer cache.
#include "printing/receipt_preview.h"

namespace zentova {

QImage PreviewReceipt(const TReceiptRenderer& renderer, const TReceiptContext& context, transrec transaction,
                      TReceiptLayout* layout)
{
    TReceiptTotals totals;
    // This first pass is only for the totals, from which the sample payment below is made.
    renderer.GetReceipt(transaction, context, TReceiptOptions::PrintedReceipt(), &totals);
    // A total of 250 gives a gratuity of 25 and tendered 500, so the preview also shows change.
    transaction.gratuity = totals.total / 10;
    transaction.tendered = 2 * totals.total;
    TReceiptOptions options = TReceiptOptions::PrintedReceipt();
    // Only the second pass fills `layout`, so it describes the picture returned.
    options.layout = layout;
    return renderer.GetReceipt(transaction, context, options);
}

const TReceiptRenderer& TReceiptRendererCache::For(const TFontDescription& font)
{
    // A renderer is built only for a new font; a reference from an earlier call dangles once
    // another font replaces it.
    if (!m_renderer || !(font == m_font)) {
        m_renderer = std::make_unique<TReceiptRenderer>(font);
        m_font = font;
    }
    return *m_renderer;
}

} // namespace zentova
