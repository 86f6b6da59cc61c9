// The display of sales display mode.
#include "shell/ui/sales_display.h"

#include "common/ui/dialog_host.h"
#include "shell/display_scale.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace zentova {

namespace {

// On a window of its own, the control under a press gets the release even where it took no
// notice of the press (clickable areas act on the release alone); on the display the press is
// taken for it, so that the release comes back to the same control.
class TWindowProxy : public QGraphicsProxyWidget {
protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsProxyWidget::mousePressEvent(event);
        event->accept();
    }
};

QGraphicsProxyWidget* AddWindow(QGraphicsScene& scene, QWidget* window)
{
    const bool shown = window->isVisible();
    auto* proxy = new TWindowProxy;
    proxy->setWidget(window);
    scene.addItem(proxy);
    proxy->setVisible(shown);
    return proxy;
}

QRect DisplayGeometry(const QWidget* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(QPoint(0, 0), kSalesScreenSize);
}

// Un-embeds the window of `proxy`: it is a hidden window of its own again. (A proxy whose
// window was deleted has gone with it.)
template <class TProxyPointer>
void GiveBack(TProxyPointer& proxy)
{
    if (!proxy)
        return;
    if (QWidget* window = proxy->widget()) {
        window->hide();
        proxy->setWidget(nullptr);
    }
    delete proxy;
    proxy = nullptr;
}

} // namespace

TSalesDisplay::TSalesDisplay() : QGraphicsView(static_cast<QWidget*>(nullptr))
{
    setObjectName("salesdisplay");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle("Zentova");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    // The controls draw their text and lines at the scale itself, so they stay sharp; pictures are
    // smoothed as they grow.
    setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setScene(new QGraphicsScene(this));
}

TSalesDisplay::~TSalesDisplay()
{
    // The windows were lent: they outlive the display.
    for (auto& over : m_over)
        GiveBack(over);
    GiveBack(m_mainProxy);
}

void TSalesDisplay::Embed(QWidget* mainWindow)
{
    if (m_mainProxy)
        return;
    const QRect display = DisplayGeometry(mainWindow);
    m_scale = SalesDisplayScale(display.size());
    setTransform(QTransform::fromScale(m_scale, m_scale));
    m_main = mainWindow;
    m_mainProxy = AddWindow(*scene(), mainWindow);
    mainWindow->installEventFilter(this);
    setGeometry(display);
    Fit();
    showFullScreen();
    raise();
    activateWindow();
}

void TSalesDisplay::Release()
{
    if (!m_mainProxy)
        return;
    m_main->removeEventFilter(this);
    for (auto& over : m_over)
        GiveBack(over);
    m_over.clear();
    GiveBack(m_mainProxy);
    m_main = nullptr;
    hide();
}

QRect TSalesDisplay::MainPlace() const
{
    return m_main ? DrawnGeometry(*m_main) : QRect();
}

void TSalesDisplay::ShowOver(QWidget* window, QPoint topLeft)
{
    if (!m_mainProxy)
        return;
    std::erase_if(m_over, [](const QPointer<QGraphicsProxyWidget>& over) { return over.isNull(); });
    QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
    if (!proxy) {
        proxy = AddWindow(*scene(), window);
        m_over.emplace_back(proxy);
    }
    proxy->setZValue(static_cast<double>(m_over.size()));
    proxy->setPos(m_mainProxy->mapToScene(QPointF(topLeft)));
}

void TSalesDisplay::ReleaseOver(QWidget* window)
{
    for (auto& over : m_over)
        if (over && over->widget() == window)
            GiveBack(over);
    std::erase_if(m_over, [](const QPointer<QGraphicsProxyWidget>& over) { return over.isNull(); });
}

bool TSalesDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_main) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::PaletteChange:
        case QEvent::Show: Fit(); break;
        default: break;
        }
    }
    return QGraphicsView::eventFilter(watched, event);
}

void TSalesDisplay::Fit()
{
    if (!m_mainProxy)
        return;
    setSceneRect(m_mainProxy->sceneBoundingRect());
    // The rest of the display takes the colour of the screen shown: its panel's when it paints
    // its own background.
    QColor colour = m_main->palette().color(QPalette::Window);
    for (const QWidget* panel : m_main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (panel->isVisible() && panel->autoFillBackground() && panel->geometry() == m_main->rect()) {
            colour = panel->palette().color(panel->backgroundRole());
            break;
        }
    setBackgroundBrush(colour);
}

} // namespace zentova
