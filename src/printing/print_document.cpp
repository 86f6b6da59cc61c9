// Placing a picture on a printer's page.
#include "printing/print_document.h"

#include "printing/paper_size.h"
#include "printing/printer_names.h"

#include <cmath>

namespace zentova {

namespace {

int RoundPixels(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

QRect PictureRectangle(double dotsPerCm, int printablePixelWidth, QSize picture, double widthCm, double leftCm,
                       double topCm)
{
    // With no width given, the width is the whole printable width in centimetres, so printWidth
    // comes back to printablePixelWidth.
    const double width = widthCm < 0 ? printablePixelWidth / dotsPerCm : widthCm;
    // For example, at 80 dots per cm, 640 printable pixels, a 320 x 675 picture and a width of 6
    // cm: printWidth is 480. The height is 480 / 320 x 675 = 1012.5, which rounds to 1013. The
    // left is (640 - 480) / 2 = 80, and the top is also 80.
    const int printWidth = RoundPixels(dotsPerCm * width);
    // The picture keeps its proportions; an empty picture has no height to keep.
    const int printHeight =
        picture.width() > 0 ? RoundPixels(static_cast<double>(printWidth) / picture.width() * picture.height()) : 0;
    // The integer division leaves an odd leftover pixel on the right.
    const int left = leftCm < 0 ? (printablePixelWidth - printWidth) / 2 : RoundPixels(dotsPerCm * leftCm);
    // The top copies the left just worked out, whether that left was centred or given.
    const int top = topCm < 0 ? left : RoundPixels(dotsPerCm * topCm);
    return QRect(left, top, printWidth, printHeight);
}

std::string InstalledPrinterName(const TPrintSystem& system, const std::string& printerName)
{
    const std::vector<std::string> installed = system.AvailablePrinters();
    const int index = PrinterIndex(installed, printerName);
    // A negative index means no installed name matched, and the empty name it returns makes the
    // caller skip the print.
    return index < 0 ? std::string() : installed[static_cast<std::size_t>(index)];
}

void LayOutDocument(TPrintDevice& document, const TPrintRequest& request)
{
    // The paper is settled before the placement because it changes the printable width and DPCM
    // that PictureRectangle reads. It is set only on a change, since setting it resets the picture
    // rectangle.
    const int paper = PaperToPrintOn(document.GetPaperSize(), request.options);
    if (paper != document.GetPaperSize())
        document.SetPaperSize(paper);
    document.SetJobName(request.title);
    const QRect place = PictureRectangle(document.GetDPCM(), document.GetPixelWidth(), request.picture.size(),
                                         request.widthCm, request.leftCm, request.topCm);
    document.SetBitmapLeftPixels(place.left());
    document.SetBitmapTopPixels(place.top());
    // Right and bottom are exclusive, so they are the left or top plus the extent.
    document.SetBitmapRightPixels(place.left() + place.width());
    document.SetBitmapBottomPixels(place.top() + place.height());
}

std::unique_ptr<TPrintJob> ComposeDocument(const TPrintSystem& system, const TPrintRequest& request)
{
    // The device is released on return; only the composed job returned by Compose goes back to the
    // caller.
    const std::unique_ptr<TPrintDevice> document = system.OpenPrinter(request.printerName);
    LayOutDocument(*document, request);
    return document->Compose(request.picture);
}

std::string PrintingFailedText(const std::string& printerName, const std::exception& error)
{
    // The lines are separated by CR LF pairs, with a blank line around the error's description.
    return "Printing to " + printerName + " failed, reason:\r\n\r\n" + DescribeException(error) + "\r\n\r\n" +
           "It is acknowledged that there are many printers that will " +
           "not work with Zentova, so therefore this warning is non-lethal: " +
           "you can continue to use Zentova, just fix this printer " + "setup as soon as possible.";
}

} // namespace zentova
