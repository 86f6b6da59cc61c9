// The windows that the supplier screens and the purchase orders share: the details dialog of a
// supplier or of the store, and the contact window of a supplier with its e-mail link.
#pragma once

#include "common/screen.h"
#include "store/record_io.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace zentova {

class TStockTable;
struct tsupermen;

// What the supplier screens and windows work on.
struct TSupplierParts {
    TScreenNavigator* flow = nullptr;
    TStockTable* stock = nullptr;
    tsupermen* supermen = nullptr;
    // The handle of the program's window, handed to the mail helper.
    std::function<std::string()> windowHandle;
    // Whether the program has a screen for the code (the links to screens it lacks are off).
    std::function<bool(TScreenCode)> hasScreen;
};

// A window over the back-office frame that the frame waits for: the frame is disabled while it
// is open; closing it (by its own command or the window's close button) frees it.
class TFrameSideWindow : public QWidget {
public:
    TFrameSideWindow(const char* name, const std::string& title, QSize size);
    // Shows the window centred on the frame, which is disabled until the window closes.
    void Open();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The details dialog: "Name" (only `withName`), "Address" (several lines, at most five kept),
// "Contact Name", "Phone Number", "Fax Number", "Email Address", filled with the record, no
// check. Titled `title`, else "Change " + name + "'s Details". On "Change" the record takes the
// values and true is returned.
bool AlterStoreRec(storerec& record, const std::string& title, bool withName);

// The contact window of the supplier named `supplier` (ignoring case); the purchase orders pass
// the order's number as shown, which goes into the title and the e-mail's subject. A supplier
// that no longer exists is reported instead.
void ContactSupplier(const TSupplierParts& parts, const std::string& supplier, const std::string& orderId = {});

// The contact window open now, if any.
QWidget* OpenContactWindow();

} // namespace zentova
