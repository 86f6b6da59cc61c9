// The question asked when an earlier installation is found: upgrade it or install anew.
#pragma once

#include <QDialog>

#include <string>

namespace zentova {

// "User Input Required" with both versions; "&Upgrade" (default) accepts, "New Installation"
// rejects.
class TVersionsDialog : public QDialog {
public:
    TVersionsDialog(const std::string& installed, const std::string& toInstall, QWidget* parent);
};

} // namespace zentova
