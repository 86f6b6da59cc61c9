// A dialog host that records what the dialogs ask of the program around them.
#pragma once

#include "common/ui/dialog_host.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace zentova::testing {

class RecordingDialogHost : public TDialogHost {
public:
    // Shows a frame window titled "Main Menu" and passes itself to SetDialogHost; the destructor
    // passes null, so the host is installed for exactly this object's lifetime.
    RecordingDialogHost()
    {
        frame = std::make_unique<QWidget>();
        frame->setWindowTitle("Main Menu");
        frame->show();
        SetDialogHost(this);
    }
    ~RecordingDialogHost() override { SetDialogHost(nullptr); }

    QWidget* FrameWindow() const override { return frame.get(); }
    QWidget* MainWindow() const override { return main.get(); }
    bool IsBrowserOrderingInstance() const override { return browserOrdering; }
    // Each request is appended rather than overwritten, so a test can check both the order and the
    // number of enable and disable calls.
    void SetSalesMenuEnabled(bool enabled) override { salesMenuCalls.push_back(enabled); }
    void StartHelp(const std::string& caption) override { helpCaptions.push_back(caption); }

    std::unique_ptr<QWidget> frame;
    // Stays null until a test creates it; MainWindow then returns null.
    std::unique_ptr<QWidget> main;
    bool browserOrdering = false;
    std::vector<bool> salesMenuCalls;
    std::vector<std::string> helpCaptions;
};

} // namespace zentova::testing
