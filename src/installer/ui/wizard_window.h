// TForm1, the installer's window: the header with the product's name and pictures, the five
// pages, the shared Back, Next and Cancel buttons, the earlier-installation check and the
// install worker. Unattended, the window answers every page itself with the choices a user
// would make by pressing Next (accepting the licence, upgrading an earlier installation).
#pragma once

#include "installer/install_package.h"
#include "installer/install_thread.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <memory>

namespace zentova {

class TStartFrame;
class TAgreeFrame;
class TDIRFrame;
class TProFrame;
class TEndFrame;
class TFrameLoader;

enum class TWizardPage { Welcome, Licence, Destination, Progress, Finish };
enum class TUnattended { No, Yes };

struct TInstallerOptions {
    std::string installerFolder;   // where "Installer.refc" and "PackageData.refc" lie
    std::string programFiles;      // stands for the platform's program-files folder
    std::string recordFolder;      // the machine-wide installation record
    TUnattended unattended = TUnattended::No;
    double pauseScale = 1.0;       // of the pauses between the install steps
    // Ends the installer with an exit code (0 finished, 1 failed, 2 cancelled).
    std::function<void(int)> end;
};

class TForm1 : public QWidget, private TInstallObserver {
public:
    // Reads the package (raises when it is missing or damaged) and lays out the window.
    explicit TForm1(TInstallerOptions options);
    ~TForm1() override;

    // Shows the welcome page with Next disabled and starts the page loader.
    void FormCreate();

    const TInstallPackage& Package() const { return *m_package; }
    const TInstallerOptions& Options() const { return m_options; }
    TWizardPage CurrentPage() const { return m_page; }
    bool Upgrading() const { return m_upgrade; }
    const std::string& Folder() const { return m_folder; }
    void SetFolder(const std::string& folder) { m_folder = folder; }

    void ShowPage(TWizardPage page);
    QPushButton& BackButton() { return *m_back; }
    QPushButton& NextButton() { return *m_next; }
    QPushButton& CancelButton() { return *m_cancel; }
    // Handlers the shown page installs on the shared buttons.
    void SetButtonHandlers(std::function<void()> back, std::function<void()> next);
    void CancelButtonClick();
    void StartInstall();
    void End(int code);

    TProFrame* ProgressFrame() const { return m_proFrame; }

    // Steps of the page loader, each run on the main thread.
    void CreateFrame(TWizardPage page);
    void CheckEarlierInstallation();
    void PagesLoaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetStatus(const std::string& status) override;
    void SetProgress(int percent) override;
    void ShowFailure(const std::string& caption, const std::string& message) override;
    void InstallFinished() override;
    void AnswerUnattended();
    QWidget* Frame(TWizardPage page) const;

    TInstallerOptions m_options;
    std::unique_ptr<TInstallPackage> m_package;
    TWizardPage m_page = TWizardPage::Welcome;
    bool m_upgrade = false;
    bool m_ended = false;
    std::string m_folder;
    QStackedWidget* m_pages;
    TStartFrame* m_startFrame = nullptr;
    TAgreeFrame* m_agreeFrame = nullptr;
    TDIRFrame* m_dirFrame = nullptr;
    TProFrame* m_proFrame = nullptr;
    TEndFrame* m_endFrame = nullptr;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
    std::function<void()> m_onBack;
    std::function<void()> m_onNext;
    TFrameLoader* m_loader = nullptr;
    TInstallThread* m_installThread = nullptr;
};

} // namespace zentova
