// The first start's dialogs over the new shop's files.
#include "shell/ui/first_start.h"

#include "common/field_list.h"
#include "common/ui/alert_window.h"
#include "common/ui/field_dialog.h"
#include "shell/module_profile.h"
#include "shell/new_shop.h"
#include "shell/ui/module_dialog.h"
#include "store/data_store.h"
#include "store/ui/manager_access.h"

#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace zentova {
namespace {

// The three outcomes of the new-shop question. Close also covers Cancel, Escape and closing the
// window.
enum class TShopChoice { Sample, Empty, Close };

TShopChoice AskShopChoice()
{
    QMessageBox box(QMessageBox::Question, kNewShopTitle,
                    "This shop has no data yet.\n\n"
                    "The sample restaurant \"The Harbour Kitchen\" comes with a menu, stock, waiters and "
                    "managers, ready to sell: a good way to try Zentova out.\n\n"
                    "An empty shop starts with nothing: you create its manager now, then enter your own "
                    "menu, users and payment types in Setup.");
    box.setObjectName("newshopwindow");
    // Both choices have the accept role, so the result is told apart by clickedButton() and not by
    // exec()'s return value.
    QPushButton* sample = box.addButton(kSampleShopChoice, QMessageBox::AcceptRole);
    QPushButton* empty = box.addButton(kEmptyShopChoice, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    // Enter picks the sample restaurant.
    box.setDefaultButton(sample);
    box.exec();
    // Cancel, Escape or a closed window leaves clickedButton() as neither choice, so the result
    // falls through to Close.
    if (box.clickedButton() == sample)
        return TShopChoice::Sample;
    if (box.clickedButton() == empty)
        return TShopChoice::Empty;
    return TShopChoice::Close;
}

// False when the tool failed (told to the owner, who may choose again).
bool StartSampleShop(const std::string& programDir)
{
    // `written` tells success, and `output` is the tool's text, shown in both cases.
    const TSampleShopRun run = WriteSampleRestaurant(programDir);
    if (!run.written) {
        alertuser("The sample restaurant could not be written.\n\n" + run.output, kNewShopTitle);
        return false;
    }
    qInfo("zentova: sample restaurant written");
    alertuser(run.output + "\n\nPress \"Sales\" and sign in with a waiter's PIN to sell. A manager's PIN opens "
                           "Setup And Master Files.",
              kNewShopTitle);
    return true;
}

// False when the owner went back to the choice.
bool StartEmptyShop()
{
    // Entries 0 and 1 hold the name and the password. The two named buttons have no field text,
    // and "Back" makes tinputform return false.
    TFieldList fields{PlainField("Manager Name"), PlainField("Manager Password"), {"Create", {}}, {"Back", {}}};
    // The form check runs FirstManagerCheck on the two entries each time and passes its result to
    // ShowFormCheck.
    const auto check = [](const TFieldList& values) {
        return ShowFormCheck(FirstManagerCheck(values[0].text, values[1].text));
    };
    if (!tinputform("Create the First Manager", check, fields))
        return false;
    // The password is stored through ManagerPasswordValue, not as typed.
    CreateFirstManager(fields[0].text, ManagerPasswordValue(fields[1].text));
    qInfo("zentova: first manager created");
    alertuser("Your shop is ready, and Setup asks for the manager password from now on.\n\n"
              "Open \"Setup And Master Files\" to enter your sales menu, users and payment types; then "
              "\"Sales\" to sell.",
              kNewShopTitle);
    return true;
}

} // namespace

// Loops until a shop is started or the owner closes. A failed sample write or "Back" from the
// manager form returns to the choice, so only Close returns false.
bool OfferNewShop(const std::string& programDir)
{
    qInfo("zentova: new shop offered");
    for (;;) {
        switch (AskShopChoice()) {
        case TShopChoice::Sample:
            if (StartSampleShop(programDir))
                return true;
            break;
        case TShopChoice::Empty:
            if (StartEmptyShop())
                return true;
            break;
        case TShopChoice::Close:
            return false;
        }
    }
}

bool RunFirstStart(const TRunMode& mode, const std::string& programDir)
{
    qInfo("zentova: modules asked");
    if (!AskModules())
        return false;
    // The module profile is read from the DynCompat("BLD") file written by the module step.
    const auto profile = ReadModuleProfile(DynCompat("BLD"));
    // For a missing profile, a remote client, a mode other than server or standalone, an HTML run,
    // or a shop that already has data, the new shop is not offered and the start goes on.
    if (!profile || profile->IsRemoteClient() || !mode.IsServerOrStandalone() || mode.IsHTML || !IsNewShop())
        return true;
    if (OfferNewShop(programDir))
        return true;
    // Nothing of this first start stays: the next start asks for the modules and the shop again.
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing, so the false result still
    // reaches the caller.
    std::filesystem::remove(DynCompat("BLD"), error);
    return false;
}

} // namespace zentova
