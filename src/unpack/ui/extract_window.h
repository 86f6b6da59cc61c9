// The self-extractor's window: a caption above a progress bar, kept hidden for the first two
// seconds so that a quick unpack never flashes a window, and hidden again while the carried
// program runs.
#pragma once

#include "unpack/extract_thread.h"

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QProgressBar;

namespace zentova {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(std::string ownPath, QWidget* parent = nullptr);
    ~TForm1() override;

    // Checks the file and prepares the window; false (after telling the user) when the file is
    // damaged, and then nothing is unpacked.
    bool FormCreate();

private:
    void StartExtraction();
    void AllowShow();
    void Finish();

    std::string m_ownPath;
    QLabel* m_caption = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<TExtractThread> m_thread;
    bool m_showAllowed = false;
    bool m_programRunning = false;
    std::string m_failure;
};

// A message to the user: a message box, or standard error where no screen can show one.
void ShowExtractorMessage(const std::string& title, const std::string& text);

} // namespace zentova
