// The loading window and Law.
#include "shell/ui/loading_window.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

namespace zentova {

namespace {

constexpr QSize kLoadingSize(345, 105);
constexpr QPoint kPicturePosition(32, 32);
constexpr int kPictureSide = 49;
// One sixtieth of a second in nanoseconds, which the integer division makes 16,666,666.
constexpr qint64 kStepIntervalNs = 1000000000LL / 60;

// A QPointer, so Law stops animating once the window is destroyed, without a dangling pointer.
QPointer<TLoadingWindow> g_lawWindow;

} // namespace

TLoadingWindow::TLoadingWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName("loadingwindow");
    setAccessibleName("Zentova is now loading...");
    setFixedSize(kLoadingSize);
    // The text is painted once; each step only draws the frame over it.
    m_background = QPixmap(kLoadingSize);
    m_background.fill(QColor(223, 223, 234));
    QPainter painter(&m_background);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(QPoint(0, 0), kLoadingSize - QSize(1, 1)));
    // The text is right-aligned and padded with 26 spaces, which keeps it off the right edge.
    painter.drawText(QRect(QPoint(0, 0), kLoadingSize), Qt::AlignRight | Qt::AlignVCenter,
                     "Zentova is now loading..." + QString(26, ' '));
    painter.end();
    m_shown = m_background;
    // The timer starts here so that StepWhenDue has a time to measure from before the first Step.
    m_sinceStep.start();
}

void TLoadingWindow::SetFrames(std::vector<QImage> frames)
{
    m_frames = std::move(frames);
    // Restarts the picture at angle 0.
    m_frame = 0;
}

void TLoadingWindow::ShowLoading()
{
    // For example, Show, Show, Hide, Hide gives counts 1, 2, 1, 0. Only the first call shows the
    // window and only the last hides it.
    if (m_nesting++ > 0)
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    if (m_blocked)
        m_blocked->setEnabled(false);
    Step();
    show();
}

void TLoadingWindow::HideLoading()
{
    // A Hide with the count already at zero is ignored, so the count never goes below zero.
    if (m_nesting == 0 || --m_nesting > 0)
        return;
    hide();
    if (m_blocked)
        m_blocked->setEnabled(true);
}

void TLoadingWindow::Step()
{
    // Each step starts from the clean background, so the previous frame never shows through.
    m_shown = m_background;
    if (!m_frames.empty()) {
        QPainter painter(&m_shown);
        // Taking the index modulo the frame count keeps fewer than 24 frames in range. With 12
        // frames, m_frame 13 draws frame 1.
        const QImage& frame = m_frames[static_cast<std::size_t>(m_frame) % m_frames.size()];
        painter.drawImage(QRect(kPicturePosition, QSize(kPictureSide, kPictureSide)), frame);
    }
    // The angle wraps after 24 steps, so 345 degrees goes back to 0.
    m_frame = (m_frame + 1) % kLoadingFrameCount;
    m_sinceStep.restart();
    update();
}

void TLoadingWindow::StepWhenDue()
{
    if (IsLoading() && m_sinceStep.nsecsElapsed() >= kStepIntervalNs)
        Step();
}

void TLoadingWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, m_shown);
}

void SetLawLoadingWindow(TLoadingWindow* window) { g_lawWindow = window; }

TLoadingWindow* LawLoadingWindow() { return g_lawWindow; }

void Law()
{
    // Pending events are processed first, then the picture turns if 1/60 s has passed.
    QCoreApplication::processEvents();
    if (g_lawWindow)
        g_lawWindow->StepWhenDue();
}

} // namespace zentova
