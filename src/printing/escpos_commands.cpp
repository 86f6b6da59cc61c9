// ESC/POS command bytes.
#include "printing/escpos_commands.h"

#include <algorithm>
#include <vector>

namespace zentova {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;

// Little-endian 16-bit value, as GS v 0 takes its sizes: 300 appends 0x2C and then 0x01.
void AppendWord(std::string& bytes, int value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

TEscPosRaster EscPosRaster(const QImage& picture, int widthDots)
{
    TEscPosRaster raster;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    if (source.isNull() || source.width() == 0 || widthDots <= 0)
        return raster;
    const int width = source.width();
    // Example: a 600 x 400 picture at 384 dots gives rowBytes 48 and rows ceil(400 x 384 / 600) =
    // 256. rowBytes rounds up, so when the width is not a multiple of 8 the pad bits stay clear.
    raster.rowBytes = (widthDots + 7) / 8;
    raster.rows = static_cast<int>((static_cast<long long>(source.height()) * widthDots + width - 1) / width);
    raster.bits.assign(static_cast<std::size_t>(raster.rowBytes) * static_cast<std::size_t>(raster.rows), '\0');
    // The source column of every dot, and the black pixels of the source row last read.
    std::vector<int> sourceX(static_cast<std::size_t>(widthDots));
    for (int x = 0; x < widthDots; ++x)
        sourceX[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * width / widthDots);
    std::vector<bool> black(static_cast<std::size_t>(width));
    int readRow = -1;
    for (int y = 0; y < raster.rows; ++y) {
        // Rows use the same width / widthDots scale as columns, clamped to the last source row.
        // Consecutive dot rows that map to the same source row reuse the cached black flags
        // instead of reading that row again.
        const int sourceY =
            std::min(source.height() - 1, static_cast<int>(static_cast<long long>(y) * width / widthDots));
        if (sourceY != readRow) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(sourceY));
            for (int x = 0; x < width; ++x)
                black[static_cast<std::size_t>(x)] = qGray(line[x]) < 128;
            readRow = sourceY;
        }
        char* row = raster.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.rowBytes);
        // Dot x sets bit 7 - x % 8 of byte x / 8; for example, dot 9 sets 0x40 in byte 1.
        for (int x = 0; x < widthDots; ++x)
            if (black[static_cast<std::size_t>(sourceX[static_cast<std::size_t>(x)])])
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    return raster;
}

std::string EscPosDocument(const QImage& picture, const TEscPosPrinter& printer)
{
    // ESC @ resets the printer first. An empty raster (a null picture or widthDots <= 0) leaves
    // only this reset and the feed or cut.
    std::string bytes{kEsc, '@'};
    const TEscPosRaster raster = EscPosRaster(picture, printer.widthDots);
    const auto rowBytes = static_cast<std::size_t>(raster.rowBytes);
    // The picture goes out in bands of at most kEscPosBandRows rows: 600 rows are sent as 256, 256
    // and 88, each with its own GS v 0 header of mode 0, bytes per row and row count.
    for (int top = 0; top < raster.rows; top += kEscPosBandRows) {
        const int rows = std::min(kEscPosBandRows, raster.rows - top);
        bytes += {kGs, 'v', '0', 0};
        AppendWord(bytes, raster.rowBytes);
        AppendWord(bytes, rows);
        bytes.append(raster.bits, static_cast<std::size_t>(top) * rowBytes, static_cast<std::size_t>(rows) * rowBytes);
    }
    if (printer.cutter == TEscPosCutter::Cuts) {
        // GS V B n: feeds to the cutter (plus n dots) and cuts leaving a hinge.
        bytes += {kGs, 'V', 'B', 0};
    } else {
        // Past the tear bar.
        bytes += {kEsc, 'd', 5};
    }
    return bytes;
}

std::string EscPosDrawerPulse()
{
    return {kEsc, 'p', 0, 25, static_cast<char>(250)};
}

std::string EscPosPrinterStatusRequest()
{
    return {kDle, kEot, 1};
}

bool EscPosOnline(char printerStatus)
{
    const auto byte = static_cast<std::uint8_t>(printerStatus);
    // The fixed-bit test first shows that this is a status byte; a clear 0x08 bit then means
    // online, the same bit EscPosStatusText reports as Offline.
    return (byte & 0x93) == 0x12 && (byte & 0x08) == 0;
}

std::string EscPosStatusRequest()
{
    // EscPosStatusText reads the reply bytes in this order: printer, offline cause, paper sensor.
    return {kDle, kEot, 1, kDle, kEot, 2, kDle, kEot, 4};
}

std::string EscPosStatusText(const std::string& reply)
{
    if (reply.size() < kEscPosStatusReplyBytes)
        return "Not answering";
    const auto printer = static_cast<std::uint8_t>(reply[0]);
    const auto offline = static_cast<std::uint8_t>(reply[1]);
    const auto paper = static_cast<std::uint8_t>(reply[2]);
    // Every status byte has bits 1 and 4 set and bits 0 and 7 clear.
    for (const std::uint8_t byte : {printer, offline, paper})
        if ((byte & 0x93) != 0x12)
            return "Error";
    // The order of these checks sets precedence: a printer that is out of paper with its cover
    // open reports Paper out, and Paper low appears only when no other condition applies.
    if (paper & 0x60)
        return "Paper out";
    if (offline & 0x04)
        return "Cover open";
    if (offline & 0x40)
        return "Error";
    if (printer & 0x08)
        return "Offline";
    if (paper & 0x0C)
        return "Paper low";
    return "Ready";
}

} // namespace zentova
