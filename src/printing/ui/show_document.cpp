// The preview window.
#include "printing/ui/show_document.h"

#include "common/implicit_sync.h"
#include "common/ui/dialog_host.h"
#include "common/ui/dialog_stack.h"
#include "common/ui/widget_text.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

// Added to the picture's width to give the window's width.
constexpr int kPreviewMargin = 64;
// Caps the window's height at this multiple of its width, so a long picture scrolls instead.
constexpr double kMostHeightPerWidth = 1.4;
// Both the button's least height and the room kept for it below the scroll area when the window is
// sized.
constexpr int kCloseButtonHeight = 48;

// Scroll area with the picture at its natural size above a close button; the window closes on the
// button or on Escape.
class TPreviewWindow : public QWidget {
public:
    TPreviewWindow(const QImage& picture, const std::string& caption)
    {
        setObjectName("documentpreview");
        setWindowFlags(Qt::Window);
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(ToQString(caption));
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName("documentpreviewscroll");
        scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        auto* image = new QLabel;
        image->setObjectName("documentpreviewimage");
        image->setAccessibleName(ToQString(caption));
        image->setPixmap(QPixmap::fromImage(picture));
        // A fixed size keeps the picture unscaled, so the scroll area scrolls it rather than
        // shrinking it.
        image->setFixedSize(picture.size());
        scroll->setWidget(image);
        // A close control of its own: a kiosk without a window manager has no caption button.
        auto* close = new QPushButton("Close", this);
        close->setObjectName("documentpreviewclosebtn");
        close->setAccessibleName("Close");
        close->setMinimumHeight(kCloseButtonHeight);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        layout->addWidget(close);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

// Example: a 500x2000 picture with 900 of height gives width 564, cap min(790, 900) = 790, so
// 564x790.
QSize DocumentPreviewSize(QSize picture, int workAreaHeight)
{
    const int width = picture.width() + kPreviewMargin;
    const int tallest = std::min(static_cast<int>(std::lround(kMostHeightPerWidth * width)), workAreaHeight);
    return {width, std::min(picture.height(), tallest)};
}

void ShowDocument(const QImage& picture, const std::string& caption)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024x768 work area is assumed.
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // With WA_DeleteOnClose, closing deletes the window; the QPointer then reads null rather than
    // dangling.
    QPointer<TPreviewWindow> window = new TPreviewWindow(picture, caption);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The button's height is taken from the work area first, then added back, so the window fits.
    const QSize size = DocumentPreviewSize(picture.size(), workArea.height() - kCloseButtonHeight);
    window->resize(size.width(), size.height() + kCloseButtonHeight);
    CentreOnOwner(*window);

    TDialogHost& host = DialogHost();
    std::vector<QPointer<QWidget>> disabled;
    // Only windows that were enabled are disabled and remembered, so only those are enabled again
    // afterwards.
    for (QWidget* behind : {host.FrameWindow(), host.MainWindow()})
        if (behind && behind->isEnabled()) {
            behind->setEnabled(false);
            disabled.emplace_back(behind);
        }
    DialogWindows().Push(window);
    window->show();
    // Done once the window has been deleted or hidden.
    ModalWaitUntil([&window] { return !window || !window->isVisible(); });
    DialogWindows().Pop(window);
    for (const auto& behind : disabled)
        if (behind)
            behind->setEnabled(true);
}

} // namespace zentova
