// The loading window shown while the terminal starts or works at length, with its turning
// picture, and Law: the call that keeps the window system and the animation alive during long
// work on the main thread.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace zentova {

inline constexpr int kLoadingFrameCount = 24;

class TLoadingWindow : public QWidget {
public:
    explicit TLoadingWindow(QWidget* parent = nullptr);

    // The frames for the angles 0, 15 ... 345 ("ap" + angle + ".bmp").
    void SetFrames(std::vector<QImage> frames);
    // The window disabled while the loading window is shown (the frame window).
    void SetBlockedWindow(QWidget* window) { m_blocked = window; }

    // Shows the window; nested requests only count up.
    void ShowLoading();
    // Counts down; the window closes when the count returns to zero.
    void HideLoading();
    bool IsLoading() const { return m_nesting > 0; }
    int Nesting() const { return m_nesting; }

    // Draws the background and the current frame, then turns the picture by 15 degrees.
    void Step();
    int Angle() const { return m_frame * 15; }
    // At least 1/60 s since the last step: one more step.
    void StepWhenDue();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_shown;
    std::vector<QImage> m_frames;
    int m_frame = 0;
    int m_nesting = 0;
    QElapsedTimer m_sinceStep;
    QPointer<QWidget> m_blocked;
};

// The loading window that Law animates (installed by the main window).
void SetLawLoadingWindow(TLoadingWindow* window);
TLoadingWindow* LawLoadingWindow();
// Processes pending window events and turns the loading picture when a step is due.
void Law();

} // namespace zentova
