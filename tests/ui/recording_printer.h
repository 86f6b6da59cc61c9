// A document printer that keeps every print instead of printing it: the job title, the printer
// and the picture. The terminal prints through it once a test puts it there.
#pragma once

#include "printing/document_printer.h"

#include <QImage>

#include <string>
#include <vector>

namespace zentova::testing {

class TRecordingPrinter : public TDocumentPrinter {
public:
    struct TPrint {
        std::string title;
        std::string printerName;
        QImage picture;
    };
    void GetReceiptPrinter(TPrinterOptionData&, std::string& printerName) const override { printerName = "Till"; }
    void PrintDocument(const QImage& picture, const std::string& title, const std::string& printerName,
                       const TPrinterOptionData&, double, double, double) override
    {
        prints.push_back({title, printerName, picture});
    }
    // Each print as its title + " on " + its printer.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const auto& print : prints)
            titles.push_back(print.title + " on " + print.printerName);
        return titles;
    }
    std::vector<TPrint> prints;
};

} // namespace zentova::testing
