// The self-extractor's window.
#include "unpack/ui/extract_window.h"

#include "unpack/self_extracting_file.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

namespace zentova {

namespace {

// The window appears only if extraction is still running after this delay, so a quick run shows no
// window.
constexpr int kShowDelayMs = 2000;
const char kTitle[] = "Extracting...";

} // namespace

void ShowExtractorMessage(const std::string& title, const std::string& text)
{
    // Without a display, where main selects the offscreen platform, a message box could not be
    // seen, so the text goes to standard error.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::cerr << title << ": " << text << std::endl;
        return;
    }
    QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(text));
}

TForm1::TForm1(std::string ownPath, QWidget* parent) : QWidget(parent), m_ownPath(std::move(ownPath))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("captionlab"));
    m_caption->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressbar"));
    m_progress->setAccessibleName(QString::fromLatin1(kTitle));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_caption);
    layout->addWidget(m_progress);
    setMinimumWidth(360);
}

TForm1::~TForm1() = default;

// Returning false makes main exit with 1 before the event loop starts, so a damaged file extracts
// nothing.
bool TForm1::FormCreate()
{
    bool intact = false;
    try {
        intact = CarrierChecksumMatches(m_ownPath);
    } catch (const std::exception&) {
        intact = false; // too short or unreadable: as damaged as a wrong sum
    }
    if (!intact) {
        ShowExtractorMessage("Extraction Failed", "This file is corrupt.");
        return false;
    }
    const std::string caption = ReadCarrierCaption(m_ownPath);
    // The caption bytes are taken as Latin-1; an empty caption hides the label entirely.
    m_caption->setText(QString::fromLatin1(caption.data(), static_cast<int>(caption.size())));
    m_caption->setVisible(!caption.empty());
    adjustSize();

    // Both timers fire only once the event loop runs; extraction starts almost at once, the window
    // may show later.
    QTimer::singleShot(kShowDelayMs, this, &TForm1::AllowShow);
    QTimer::singleShot(1, this, &TForm1::StartExtraction);
    return true;
}

void TForm1::StartExtraction()
{
    TExtractHooks hooks;
    // Hooks run on the extracting thread; each queues its work onto this object's thread so
    // widgets are touched only there.
    hooks.progress = [this](int percent) {
        QMetaObject::invokeMethod(this, [this, percent] { m_progress->setValue(percent); }, Qt::QueuedConnection);
    };
    hooks.hideWindow = [this] {
        QMetaObject::invokeMethod(this, [this] {
            // Set before hiding so that a later AllowShow does not bring the window back over the
            // carried program.
            m_programRunning = true;
            hide();
        }, Qt::QueuedConnection);
    };
    hooks.failed = [this](const std::string& message) {
        // Queued before `finished` is queued, so m_failure is set by the time Finish reads it.
        QMetaObject::invokeMethod(this, [this, message] { m_failure = message; }, Qt::QueuedConnection);
    };
    hooks.finished = [this] { QMetaObject::invokeMethod(this, &TForm1::Finish, Qt::QueuedConnection); };
    m_thread = std::make_unique<TExtractThread>(TExtractOptions{m_ownPath, {}}, std::move(hooks));
    m_thread->Resume();
}

// Shows the window unless the carried program has started or the thread has already finished.
void TForm1::AllowShow()
{
    m_showAllowed = true;
    if (!m_programRunning && !(m_thread && m_thread->Finished()))
        show();
}

// Hides first so the failure message is not shown beside the progress window; a failure exits with
// 1, otherwise with the program's code.
void TForm1::Finish()
{
    hide();
    if (!m_failure.empty())
        ShowExtractorMessage(kTitle, m_failure);
    // The carried program (the installer) reports its own failures; its exit code is passed on.
    QApplication::exit(!m_failure.empty() ? 1 : m_thread ? m_thread->ProgramExitCode() : 0);
}

} // namespace zentova
