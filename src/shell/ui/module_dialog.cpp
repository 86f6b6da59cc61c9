// The module dialog over the module profile.
#include "shell/ui/module_dialog.h"

#include "shell/module_profile.h"
#include "store/data_store.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <vector>

namespace zentova {
namespace {

// Returns the stored BLD profile when there is one; otherwise it builds a default with every
// module enabled except NetworkServer, by filling the array with true and then clearing that one
// entry.
TModuleProfile CurrentProfile()
{
    if (auto profile = ReadModuleProfile(DynCompat("BLD")))
        return *profile;
    TModuleProfile profile;
    profile.Enabled.fill(true);
    profile.Enabled[static_cast<int>(TModule::NetworkServer)] = false;
    return profile;
}

} // namespace

bool AskModules()
{
    QDialog window;
    window.setObjectName("appconfigwindow");
    window.setWindowTitle("Zentova Configuration");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Modules of this installation:", &window));
    const TModuleProfile current = CurrentProfile();
    std::vector<QCheckBox*> boxes;
    // Each box is pushed in module order, so boxes[i] belongs to module i, which the Save handler
    // relies on; module 3, for example, gets the box named "cfgmod3box".
    for (int module = 0; module < kModuleCount; ++module) {
        auto* box = new QCheckBox(ModuleName(module), &window);
        box->setObjectName("cfgmod" + QString::number(module) + "box");
        box->setChecked(current.Enabled[module]);
        layout->addWidget(box);
        boxes.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &window);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    // The capture by reference is valid because exec() below blocks until the dialog closes. Only
    // Enabled is filled from the boxes, and any other field of the profile keeps its default. The
    // profile is written before accept(), so the dialog reports Accepted only after BLD has been
    // written.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
        TModuleProfile profile;
        for (int module = 0; module < kModuleCount; ++module)
            profile.Enabled[module] = boxes[module]->isChecked();
        WriteModuleProfile(DynCompat("BLD"), profile);
        window.accept();
    });
    // Cancel, Escape or closing the window all lead to reject(), so only Save returns true.
    return window.exec() == QDialog::Accepted;
}

} // namespace zentova
