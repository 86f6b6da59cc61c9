// The bytes sent to an ESC/POS printer: a document's picture as raster bands, the feed and the
// cut after it, the cash drawer's pulse, and the real-time status request and its answer. No
// connection here (escpos_link.h).
#pragma once

#include "printing/escpos_printers.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace zentova {

// Rows of one GS v 0 band: printers take a picture in bands no taller than their buffer.
inline constexpr int kEscPosBandRows = 256;

// The picture scaled to `widthDots` (height in proportion), every dot taken whole from the
// nearest pixel so that no grey edge blurs the text, and made black and white: black where the
// pixel's grey is below the middle. Rows of widthDots / 8 bytes, the leftmost dot in the high
// bit, as GS v 0 takes them.
struct TEscPosRaster {
    int rowBytes = 0;
    int rows = 0;
    std::string bits;
};
TEscPosRaster EscPosRaster(const QImage& picture, int widthDots);

// A whole document: initialise, the picture as GS v 0 bands, then a feed and, on a printer
// with a cutter, a partial cut.
std::string EscPosDocument(const QImage& picture, const TEscPosPrinter& printer);

// ESC p on the drawer port's first pin: 50 ms on, 500 ms off.
std::string EscPosDrawerPulse();

// DLE EOT 1 alone: the printer status byte, whose offline bit says whether the printer is
// printing what it receives now.
std::string EscPosPrinterStatusRequest();
// Whether that byte is a status byte of a printer that is online.
bool EscPosOnline(char printerStatus);

// DLE EOT for the printer, the offline cause and the paper sensor, one status byte each.
std::string EscPosStatusRequest();
inline constexpr std::size_t kEscPosStatusReplyBytes = 3;
// What the staff read of the three status bytes: "Ready", "Offline", "Cover open",
// "Paper out", "Paper low", or "Error".
std::string EscPosStatusText(const std::string& reply);

} // namespace zentova
