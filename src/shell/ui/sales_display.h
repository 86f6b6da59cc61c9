// The display of sales display mode: one full-screen window that draws the main window (and the
// panels shown over the order screen) at the one scale that fills the display, the rest of the
// display in the colour of the screen shown. Presses, drags and keys on it reach the controls
// where they are drawn. It does not decide when the mode starts or ends (the shell host does).
#pragma once

#include <QGraphicsView>
#include <QPointer>

#include <vector>

class QGraphicsProxyWidget;

namespace zentova {

class TSalesDisplay : public QGraphicsView {
public:
    TSalesDisplay();
    ~TSalesDisplay() override;

    // Takes the main window (a window of its own, hidden or shown) onto the display, which
    // covers the whole screen from now on.
    void Embed(QWidget* mainWindow);
    // Gives the main window back as a hidden window of its own and hides the display.
    void Release();
    QWidget* Embedded() const { return m_main; }
    double Scale() const { return m_scale; }
    // Where the main window is drawn, in display (screen) coordinates.
    QRect MainPlace() const;

    // A window of its own drawn over the main window (and over the windows shown over it before)
    // at `topLeft` (main-window coordinates), until ReleaseOver gives it back hidden or it is
    // deleted.
    void ShowOver(QWidget* window, QPoint topLeft);
    void ReleaseOver(QWidget* window);

    // Follows the main window's size, place and colour (and its screen's colour).
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    QPointer<QWidget> m_main;
    QGraphicsProxyWidget* m_mainProxy = nullptr;
    std::vector<QPointer<QGraphicsProxyWidget>> m_over;
    double m_scale = 1.0;
};

} // namespace zentova
