// The printing system as the printers code sees it: a printable page on one printer
// (TPrintDevice, which TDocument implements over the operating system's printers), the page
// composed and ready to go (TPrintJob), and the list of installed printers (TPrintSystem).
#pragma once

#include "common/exception.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

namespace zentova {

// Every failure of the printing system.
ZENTOVA_EXCEPTION(DocumentException, Exception);

// One composed page on its way to the printer.
class TPrintJob {
public:
    virtual ~TPrintJob() = default;
    // Hands the page to the printing system as a job named after the document's job name; any
    // thread may call it. Raises DocumentException when the printing system refuses the job.
    virtual void Submit() = 0;
};

// A printable page for one printer: its paper, resolution and printable area in pixels, and
// the rectangle the picture is stretched into (the whole printable area until set).
class TPrintDevice {
public:
    virtual ~TPrintDevice() = default;

    // The paper as a Windows paper number (9 = A4); setting it changes the printable area and
    // puts the picture rectangle back to the whole of it.
    virtual int GetPaperSize() const = 0;
    virtual void SetPaperSize(int paperNumber) = 0;
    // Dots per centimetre.
    virtual double GetDPCM() const = 0;
    // The printable area in pixels.
    virtual int GetPixelWidth() const = 0;
    virtual int GetPixelHeight() const = 0;
    // The printable width in centimetres.
    double GetCMWidth() const { return GetPixelWidth() / GetDPCM(); }

    virtual void SetJobName(const std::string& jobName) = 0;

    // The picture rectangle in pixels of the printable area; right and bottom are exclusive.
    void SetBitmapLeftPixels(int left) { m_left = left; }
    void SetBitmapTopPixels(int top) { m_top = top; }
    void SetBitmapRightPixels(int right) { m_right = right; }
    void SetBitmapBottomPixels(int bottom) { m_bottom = bottom; }
    QRect BitmapRect() const { return QRect(m_left, m_top, m_right - m_left, m_bottom - m_top); }

    // Draws one page holding the picture stretched into the picture rectangle and returns it as
    // a job that is not yet sent. Runs on the thread that opened the device.
    virtual std::unique_ptr<TPrintJob> Compose(const QImage& picture) = 0;
    // Composes the page and sends it at once.
    void Push(const QImage& picture) { Compose(picture)->Submit(); }

protected:
    void SetWholeAreaRect()
    {
        m_left = m_top = 0;
        m_right = GetPixelWidth();
        m_bottom = GetPixelHeight();
    }

private:
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

class TPrintSystem {
public:
    virtual ~TPrintSystem() = default;
    // The installed printers in listing order; any thread may call it.
    virtual std::vector<std::string> AvailablePrinters() const = 0;
    // Opens an installed printer; raises DocumentException ("Printer " + name + " does not
    // exist." when it is not installed). Any thread may call it: the print workers open their
    // printers themselves.
    virtual std::unique_ptr<TPrintDevice> OpenPrinter(const std::string& printerName) const = 0;
    // The program is ending: Close waits for the documents at work and refuses later ones; a
    // print still on its way when Closed is dropped without a word.
    virtual void Close() const {}
    virtual bool Closed() const { return false; }
};

} // namespace zentova
