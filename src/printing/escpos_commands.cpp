// ESC/POS command bytes.
#include "printing/escpos_commands.h"

#include <algorithm>

namespace zentova {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;

void AppendWord(std::string& bytes, int value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

QImage EscPosPicture(const QImage& picture, int widthDots)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    if (source.isNull() || source.width() == 0)
        return {};
    const int width = source.width();
    const int height = static_cast<int>((static_cast<long long>(source.height()) * widthDots + width - 1) / width);
    QImage dots(widthDots, height, QImage::Format_Mono);
    dots.setColor(0, qRgb(255, 255, 255));
    dots.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < height; ++y) {
        const int sourceY = std::min(source.height() - 1, static_cast<int>(static_cast<long long>(y) * width / widthDots));
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(sourceY));
        for (int x = 0; x < widthDots; ++x) {
            const int sourceX = static_cast<int>(static_cast<long long>(x) * width / widthDots);
            dots.setPixel(x, y, qGray(line[sourceX]) < 128 ? 1 : 0);
        }
    }
    return dots;
}

std::string EscPosDocument(const QImage& picture, const TEscPosPrinter& printer)
{
    std::string bytes{kEsc, '@'};
    const QImage dots = EscPosPicture(picture, printer.widthDots);
    const int rowBytes = (dots.width() + 7) / 8;
    for (int top = 0; top < dots.height(); top += kEscPosBandRows) {
        const int rows = std::min(kEscPosBandRows, dots.height() - top);
        bytes += {kGs, 'v', '0', 0};
        AppendWord(bytes, rowBytes);
        AppendWord(bytes, rows);
        for (int y = top; y < top + rows; ++y) {
            std::string row(static_cast<std::size_t>(rowBytes), '\0');
            for (int x = 0; x < dots.width(); ++x)
                if (dots.pixelIndex(x, y) == 1)
                    row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            bytes += row;
        }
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

std::string EscPosStatusRequest()
{
    return {kDle, kEot, 1, kDle, kEot, 2, kDle, kEot, 4};
}

std::string EscPosStatusText(const std::string& reply)
{
    if (reply.size() < kEscPosStatusReplyBytes)
        return "Not answering";
    const auto printer = static_cast<std::uint8_t>(reply[0]);
    const auto offline = static_cast<std::uint8_t>(reply[1]);
    const auto paper = static_cast<std::uint8_t>(reply[2]);
    // Every status byte has bit 1 set and bits 0, 4 and 7 clear.
    for (const std::uint8_t byte : {printer, offline, paper})
        if ((byte & 0x93) != 0x12)
            return "Error";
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
