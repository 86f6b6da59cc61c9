// A printing system in memory: printers with a paper, a resolution and a printable area per
// paper, and a record of every page composed and every job submitted.
#pragma once

#include "printing/paper_size.h"
#include "printing/print_device.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentova::testing {

// A printer as the fake system hands it out; OpenPrinter copies it into the device, so later
// changes here reach only devices opened afterwards.
struct TFakePrinter {
    int paper = kPaperA4;
    // 600 dots per inch expressed per centimetre, about 236.2.
    double dotsPerCm = 600 / 2.54;
    // The printable area per paper number.
    std::map<int, QSize> printableArea{{kPaperA4, {4760, 6814}}, {kPaperLetter, {4900, 6400}}};
    // What Compose or Submit raise, when set.
    std::string composeError;
    std::string submitError;
    // Runs on the submitting thread first (to hold a job there).
    std::function<void()> beforeSubmit;
};

// One entry per successful Compose, kept in the order composed; Submit only sets its flag.
struct TComposedPage {
    std::string printerName;
    std::string jobName;
    int paper = 0;
    QRect pictureRect;
    QSize pictureSize;
    bool submitted = false;
    // The threads that opened the printer, laid the page out (named the job) and drew it.
    std::thread::id openedOn, laidOutOn, composedOn;
};

// Tests fill installed and printers directly, and the two are independent, so a name can be listed
// without being openable or the reverse.
class TFakePrintSystem : public TPrintSystem {
public:
    std::vector<std::string> installed;
    std::map<std::string, TFakePrinter> printers;

    // A copy taken under the lock, so it can be read while other threads compose or submit.
    std::vector<TComposedPage> Pages() const
    {
        std::lock_guard lock(m_guard);
        return m_pages;
    }

    std::vector<std::string> AvailablePrinters() const override { return installed; }

    std::unique_ptr<TPrintDevice> OpenPrinter(const std::string& printerName) const override
    {
        const auto found = printers.find(printerName);
        if (found == printers.end())
            throw DocumentException("Printer " + printerName + " does not exist.");
        // The device keeps a reference to this system, which must outlive it and every job it
        // composes.
        return std::make_unique<TDevice>(*this, printerName, found->second);
    }

private:
    // Refers to its page by index, which stays valid because pages are only ever appended.
    class TJob : public TPrintJob {
    public:
        TJob(const TFakePrintSystem& system, std::size_t page, std::string error, std::function<void()> before)
            : m_system(system), m_page(page), m_error(std::move(error)), m_before(std::move(before))
        {
        }
        void Submit() override
        {
            // The hook runs before the error check, so a test can also hold a submission that will
            // fail.
            if (m_before)
                m_before();
            if (!m_error.empty())
                throw DocumentException(m_error);
            std::lock_guard lock(m_system.m_guard);
            m_system.m_pages[m_page].submitted = true;
        }

    private:
        const TFakePrintSystem& m_system;
        std::size_t m_page;
        std::string m_error;
        std::function<void()> m_before;
    };

    class TDevice : public TPrintDevice {
    public:
        TDevice(const TFakePrintSystem& system, std::string name, TFakePrinter printer)
            : m_system(system), m_name(std::move(name)), m_printer(std::move(printer))
        {
            SetWholeAreaRect();
        }
        // Set when the device is constructed, that is on the thread that called OpenPrinter.
        const std::thread::id m_openedOn = std::this_thread::get_id();
        int GetPaperSize() const override { return m_printer.paper; }
        void SetPaperSize(int paper) override
        {
            m_printer.paper = paper;
            SetWholeAreaRect();
        }
        double GetDPCM() const override { return m_printer.dotsPerCm; }
        // at throws std::out_of_range when the current paper has no entry in printableArea.
        int GetPixelWidth() const override { return m_printer.printableArea.at(m_printer.paper).width(); }
        int GetPixelHeight() const override { return m_printer.printableArea.at(m_printer.paper).height(); }
        void SetJobName(const std::string& jobName) override
        {
            m_jobName = jobName;
            m_laidOutOn = std::this_thread::get_id();
        }
        std::unique_ptr<TPrintJob> Compose(const QImage& picture) override
        {
            // Throws before anything is recorded, so a failed compose leaves no page.
            if (!m_printer.composeError.empty())
                throw DocumentException(m_printer.composeError);
            std::lock_guard lock(m_system.m_guard);
            m_system.m_pages.push_back({m_name, m_jobName, m_printer.paper, BitmapRect(), picture.size(), false,
                                        m_openedOn, m_laidOutOn, std::this_thread::get_id()});
            // The index is taken under the same lock as the append, so concurrent composes each
            // get their own page.
            return std::make_unique<TJob>(m_system, m_system.m_pages.size() - 1, m_printer.submitError,
                                          m_printer.beforeSubmit);
        }

    private:
        const TFakePrintSystem& m_system;
        std::string m_name;
        TFakePrinter m_printer;
        std::string m_jobName;
        // Stays a default id, which names no thread, until SetJobName is called.
        std::thread::id m_laidOutOn;
    };

    mutable std::mutex m_guard;
    // Mutable because devices and jobs reach it through a const reference to the system.
    mutable std::vector<TComposedPage> m_pages;
};

} // namespace zentova::testing
