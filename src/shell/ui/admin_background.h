// The admin desktop's background: with the settings' background on, the main window stays
// maximised behind the frame window on the back-office screens and shows the picture, and
// right-clicking it offers "Set Background Image..." and "Hide Background". The texts, the
// bitmap rules and the average colour are the store's (store/background_picture.h).
#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <string>

class QLabel;
class QMenu;
class QWidget;

namespace zentova {

class TSettings;

struct TAdminBackgroundParts {
    QWidget* mainWindow = nullptr;
    TSettings* settings = nullptr;
    // The built-in picture, shown until the user picks one.
    QImage builtIn;
    // The back office is showing (the main window holds no sales screen).
    std::function<bool()> backOffice;
    // The network-server screen is showing: hiding the background is then not saved.
    std::function<bool()> serverScreenShown;
    // The frame window's caption buttons (system menu, help): none while the background shows.
    std::function<void(bool shown)> frameCaptionButtons;
};

class TAdminBackground : public QObject {
public:
    explicit TAdminBackground(TAdminBackgroundParts parts);
    ~TAdminBackground() override;

    // Asks for a picture file; empty when the user cancelled. A file dialog unless replaced.
    void SetFilePicker(std::function<std::string()> picker) { m_pickFile = std::move(picker); }

    QLabel* Picture() const { return m_picture; }
    // The right-click menu (built on every request).
    QMenu* Menu() const { return m_menu; }

    // "Set Background Image...": picks a file until one is used or the user cancels.
    void SetBackgroundImage();
    // "Hide Background".
    void HideBackground();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Showing() const;
    void FillMainWindow();
    // True when the picture was used; false to pick again.
    bool UsePicture(const std::string& path);
    void ShowPicture(const QImage& picture);

    TAdminBackgroundParts m_parts;
    std::function<std::string()> m_pickFile;
    QLabel* m_picture;
    QMenu* m_menu;
};

} // namespace zentova
