// Printing one picture: checking the printer, choosing the paper, placing the picture on the
// page, and the message a failed print shows. The worker that runs it is
// print_document_thread.h.
#pragma once

#include "printing/print_device.h"
#include "store/printer_option_data.h"

#include <QImage>
#include <QRect>

#include <exception>
#include <memory>
#include <string>

namespace zentova {

// A measure that is left to the printer (the printable width; centred; top = left).
inline constexpr double kPrinterDefaultMeasure = -1;

struct TPrintRequest {
    QImage picture;
    std::string title;
    std::string printerName;
    TPrinterOptionData options;
    // Centimetres; a negative measure is left to the printer.
    double widthCm = kPrinterDefaultMeasure;
    double leftCm = kPrinterDefaultMeasure;
    double topCm = kPrinterDefaultMeasure;
};

// Where the picture goes on the printable area, in pixels: `widthCm` wide (the printable width
// when not given) keeping the picture's proportions, `leftCm` from the left (centred when not
// given), `topCm` from the top (the same as the left margin when not given).
QRect PictureRectangle(double dotsPerCm, int printablePixelWidth, QSize picture, double widthCm, double leftCm,
                       double topCm);

// The name of the printer as installed (names compared ignoring case), or "" when it is not
// installed: a print to such a printer prints nothing. Any thread may ask.
std::string InstalledPrinterName(const TPrintSystem& system, const std::string& printerName);

// Sets the paper of an opened printer under the request's options, names the job after the
// title and places the picture's rectangle. Raises what the printing system raises.
void LayOutDocument(TPrintDevice& document, const TPrintRequest& request);

// Opens the request's printer (by its installed name), lays the document out and composes the
// page with the picture in its rectangle. Raises what the printing system raises.
std::unique_ptr<TPrintJob> ComposeDocument(const TPrintSystem& system, const TPrintRequest& request);

// The warning shown when printing to the printer failed with the error.
std::string PrintingFailedText(const std::string& printerName, const std::exception& error);

} // namespace zentova
