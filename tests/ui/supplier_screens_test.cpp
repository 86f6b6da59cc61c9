// The supplier screens in the running terminal: the suppliers loaded at start-up, the set-up
// links "Suppliers Master File" and "Order Generation Master File", adding, changing and
// deleting suppliers with the refusals, "Don't Save" and the exit question, the contact window
// with its e-mail hand-off through the mail helper, the store's details and the end message.
#include "terminal_fixture.h"

#include "common/ui/click_area.h"
#include "sales/transaction_file.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "stock/purchase_lookups.h"
#include "stock/stock_table.h"
#include "stock/suppliers.h"
#include "stock/ui/order_gen_screen.h"
#include "stock/ui/supplier_windows.h"
#include "store/data_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TTerminalFixture;
using testing::TTerminalSetup;

constexpr const char* kSetupModule = "bmlab6area";

// The bytes of a store record as the supplier file holds it.
std::string Record(const storerec& record)
{
    // Each field is written as a length prefix followed by its bytes. Width 1 keeps only the low
    // byte of the length, so it suits values under 256 characters. Width 2 adds the high byte,
    // little-endian: "1 High St" becomes 0x09 0x00 and then the nine characters.
    const auto text = [](const std::string& value, int width) {
        std::string bytes(1, static_cast<char>(value.size() & 0xFF));
        if (width == 2)
            bytes += static_cast<char>(value.size() >> 8);
        return bytes + value;
    };
    // The field order and prefix widths must match what the supplier file reader expects: name,
    // then address with a two-byte length, contact name, phone, fax, then e-mail with a two-byte
    // length.
    return text(record.name, 1) + text(record.address, 2) + text(record.contactName, 1) + text(record.phone, 1) +
           text(record.fax, 1) + text(record.email, 2);
}

std::string LittleEndian(std::uint32_t value)
{
    // Least significant byte first, so 2 becomes the bytes 02 00 00 00.
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// A shop with two suppliers: the miller with an e-mail address, the dairy without.
std::string ShopSuppliers()
{
    // The first record comes back as the store (its name is checked as "Corner Cafe" at the end).
    // The second word is 2, matching the two supplier records after it and the two names the tests
    // expect from CreateSUList.
    return Record({"Corner Cafe", "1 High St", "", "", "", ""}) + Record({}) + Record({}) + LittleEndian(0) +
           LittleEndian(2) + Record({"Miller & Sons", "Mill Lane", "Bob", "0123", "", "bob@mill.example"}) +
           Record({"Dairy Co", "", "", "", "", ""});
}

TTerminalSetup Shop()
{
    // The Don't Save checks compare the file against these same bytes, so ShopSuppliers() must
    // stay deterministic.
    return TTerminalSetup().WithData(kSupplierFile, ShopSuppliers());
}

void PutStock(TTerminalFixture& terminal)
{
    // Flour names its supplier in a different case from "Miller & Sons", yet deleting that
    // supplier is refused naming Flour, so the supplier match ignores case.
    stockrec flour;
    flour.Name = "Flour";
    flour.Supplier = "MILLER & sons";
    stockrec cream;
    cream.Name = "Cream";
    cream.Supplier = "Dairy Co";
    // Cream is unlisted and belongs to Dairy Co. The refusal for Dairy Co names the pending order,
    // not Cream.
    cream.Listed = 0;
    TStockTable& stock = terminal.Main().Stock();
    stock.MutableItems() = {cream, flour};
    stock.SaveStock("SCN");
    stock.RefreshStock();
}

void Choose(TTerminalFixture& terminal, int row)
{
    terminal.Find<QListWidget>("suplistbox")->setCurrentRow(row);
}

std::vector<std::string> ListRows(TTerminalFixture& terminal)
{
    std::vector<std::string> rows;
    auto* list = terminal.Find<QListWidget>("suplistbox");
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

std::vector<std::string> AlertTexts(const TTerminalFixture& terminal)
{
    std::vector<std::string> texts;
    // Answered input forms such as "New Supplier" are recorded with empty text. This keeps only
    // the messages: the add step records three dialogs but two alerts.
    for (const auto& dialog : terminal.Dialogs())
        if (!dialog.Text.empty())
            texts.push_back(dialog.Title + ": " + dialog.Text);
    return texts;
}

std::string Text(TTerminalFixture& terminal, const char* label)
{
    return terminal.Find<QLabel>(label)->text().toStdString();
}

void OpenSuppliers(TTerminalFixture& terminal)
{
    // The set-up module must be opened before its "Suppliers Master File" link can be pressed.
    terminal.Press(kSetupModule);
    terminal.Press("cnfsupxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sup);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Suppliers Master File");
}

TEST(SuppliersScreenTest, AddChangeAndDeleteWithTheirRefusalsThenDontSaveBringsTheFileBack)
{
    TTerminalFixture terminal(Shop());
    EXPECT_EQ(CreateSUList(terminal.Main().Suppliers()), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
    PutStock(terminal);
    transrec order;
    order.number = 7;
    // The header is lower case, so the pending-order check also matches supplier names regardless
    // of case.
    order.receiptHeader = "dairy co";
    // The refusal later names order 8, the number passed here, not the record's own 7.
    AddTransDirect(order, kPendingOrderFile, 8);

    OpenSuppliers(terminal);
    EXPECT_EQ(ListRows(terminal), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
    // With no row chosen on entry, only adding is possible.
    for (const char* command : {"supchangebtn", "supcontactbtn", "supdelbtn"})
        EXPECT_FALSE(terminal.Find<QWidget>(command)->isEnabled()) << command;

    // Answers are queued in order for one press. The empty name and the differently cased
    // duplicate are each refused and the form is asked again. The third answer is accepted.
    terminal.Answer("Create", {""});
    terminal.Answer("Create", {"dairy CO"});
    terminal.Answer("Create", {"Fishmonger"});
    terminal.Press("supaddbtn");
    EXPECT_EQ(AlertTexts(terminal),
              (std::vector<std::string>{
                  "Form Error: Please enter a value for field 'Name'.",
                  "Form Error: This name has been used for a supplier already, please choose another name."}));
    EXPECT_EQ(terminal.Dialogs().front().Title, "New Supplier");
    EXPECT_EQ(ListRows(terminal), (std::vector<std::string>{"Miller & Sons", "Dairy Co", "Fishmonger"}));
    // The new supplier is appended and becomes the current row, which enables the row commands.
    EXPECT_EQ(terminal.Find<QListWidget>("suplistbox")->currentRow(), 2);
    EXPECT_TRUE(terminal.Find<QWidget>("supdelbtn")->isEnabled());
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::Sup));

    // Seven typed lines keep five.
    terminal.Answer("Change", {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", "Fred", "555", "", "fish@example.org"});
    terminal.Press("supchangebtn");
    EXPECT_EQ(terminal.Dialogs().back().Title, "Change Fishmonger's Details");
    const storerec fish{"Fishmonger", "1\r\n2\r\n3\r\n4\r\n5", "Fred", "555", "", "fish@example.org"};
    EXPECT_EQ(terminal.Main().Suppliers().suppliers.at(2), fish);
    // The change is already in the file before Save is pressed, yet Don't Save later restores the
    // original bytes.
    tsupermen saved;
    LoadSupermen(saved);
    EXPECT_EQ(saved.suppliers.at(2), fish);

    // Details holding "=" come back whole from a dialog confirmed as it was shown.
    storerec withEquals = fish;
    withEquals.email = "orders=fish@example.org";
    withEquals.address = "Unit 2=B\r\nDocks";
    // First the details are set to values holding "=". Then the form is confirmed untouched
    // through a callback that does nothing. Both must leave the values whole.
    terminal.Answer("Change", {withEquals.address, "Fred", "555", "", withEquals.email});
    terminal.Press("supchangebtn");
    terminal.Answer("Change", [](QWidget*) {});
    terminal.Press("supchangebtn");
    EXPECT_EQ(terminal.Main().Suppliers().suppliers.at(2), withEquals);
    // Restoring the earlier details keeps the following steps independent of the "=" check.
    terminal.Answer("Change", {fish.address, "Fred", "555", "", fish.email});
    terminal.Press("supchangebtn");

    // Only the alerts raised by the two deletes below are compared.
    const std::size_t alertsBefore = AlertTexts(terminal).size();
    Choose(terminal, 0);
    terminal.Press("supdelbtn");
    Choose(terminal, 1);
    terminal.Press("supdelbtn");
    const auto alerts = AlertTexts(terminal);
    EXPECT_EQ(std::vector<std::string>(alerts.begin() + static_cast<std::ptrdiff_t>(alertsBefore), alerts.end()),
              (std::vector<std::string>{
                  "Request Error: Sorry, this supplier is still used by an inventory item, namely Flour.\r\n"
                  "Delete the inventory item and then try deleting this supplier again.",
                  "Request Error: Sorry, this supplier is still used by a pending purchase order, namely order 8.\r\n"
                  "Delete the order and then try deleting this supplier again."}));
    // Deleting the last row moves the selection to the new last row, index 1.
    Choose(terminal, 2);
    terminal.Press("supdelbtn");
    EXPECT_EQ(ListRows(terminal), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
    EXPECT_EQ(terminal.Find<QListWidget>("suplistbox")->currentRow(), 1);

    // Don't Save goes back to set-up and rewrites the file byte for byte as loaded. It also
    // restores the in-memory supplier list.
    terminal.Press("supdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(terminal.ReadData(kSupplierFile), ShopSuppliers());
    EXPECT_EQ(CreateSUList(terminal.Main().Suppliers()), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
}

TEST(SuppliersScreenTest, SaveKeepsTheNewSupplierAndTheExitQuestionCanUndoTheNextVisit)
{
    TTerminalFixture terminal(Shop());
    OpenSuppliers(terminal);
    terminal.Answer("Create", {"Fishmonger"});
    terminal.Press("supaddbtn");
    terminal.Press("supsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    const std::string afterSave = terminal.ReadData(kSupplierFile);
    tsupermen saved;
    LoadSupermen(saved);
    EXPECT_EQ(CreateSUList(saved), (std::vector<std::string>{"Miller & Sons", "Dairy Co", "Fishmonger"}));

    // Save has already returned to the set-up screen, so the link is pressed directly.
    terminal.Press("cnfsupxpt");
    terminal.Answer("Create", {"Baker"});
    terminal.Press("supaddbtn");
    // The answer is queued for the exit question that leaving the screen raises. Choosing Don't
    // Save leaves the file as it was after the first Save.
    terminal.Answer("Don't Save");
    terminal.Main().ChangeScreen(TScreenCode::Void);
    EXPECT_EQ(terminal.Dialogs().back().Title, "Save Suppliers Master File?");
    EXPECT_EQ(terminal.ReadData(kSupplierFile), afterSave);
}

// A mail helper that writes its arguments, one a line, beside itself.
std::string InstallMailHelper(const TTerminalFixture& terminal)
{
    const QString folder = QString::fromStdString(terminal.ProgramDir()) + "subroutines/";
    QDir().mkpath(folder);
    QFile helper(folder + "msend");
    EXPECT_TRUE(helper.open(QIODevice::WriteOnly));
    // The script writes to mail.part and then renames it, so mail.txt appears only once complete.
    // The reader waits just for the file to exist.
    helper.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/mail.part\"\n"
                 "mv \"$(dirname \"$0\")/mail.part\" \"$(dirname \"$0\")/mail.txt\"\n");
    helper.close();
    // Execute permission for the owner is needed for the terminal to run the helper.
    helper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return (folder + "mail.txt").toStdString();
}

std::string WaitForMail(TTerminalFixture& terminal, const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(terminal.WaitUntil([&] { return file.exists(); }));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::string text = file.readAll().toStdString();
    file.close();
    // Removing the file means the next wait sees only the next hand-off.
    file.remove();
    return text;
}

TEST(SuppliersScreenTest, ContactWindowShowsNoneForEmptyFieldsAndHandsTheAddressToTheMailHelper)
{
    TTerminalFixture terminal(Shop());
    const std::string mail = InstallMailHelper(terminal);
    OpenSuppliers(terminal);

    Choose(terminal, 1);
    terminal.Press("supcontactbtn");
    ASSERT_NE(OpenContactWindow(), nullptr);
    EXPECT_EQ(OpenContactWindow()->windowTitle(), "Contact Dairy Co");
    // The contact window blocks the frame window until it closes.
    EXPECT_FALSE(terminal.Main().FrameWindow()->isEnabled());
    EXPECT_EQ(Text(terminal, "ctcnamelab"), "Dairy Co");
    EXPECT_EQ(Text(terminal, "ctcphonelab"), "<None>");
    EXPECT_EQ(Text(terminal, "ctcemailxpt"), "<None>");
    // With no address, the e-mail field shows "<None>" and cannot be pressed.
    EXPECT_FALSE(terminal.Find<QWidget>("ctcemailxpt")->isEnabled());
    terminal.Press("ctcclosexpt");
    // The window goes away asynchronously, hence the wait.
    EXPECT_TRUE(terminal.WaitUntil([] { return OpenContactWindow() == nullptr; }));
    EXPECT_TRUE(terminal.Main().FrameWindow()->isEnabled());

    Choose(terminal, 0);
    terminal.Press("supcontactbtn");
    EXPECT_EQ(OpenContactWindow()->windowTitle(), "Contact Miller & Sons");
    EXPECT_EQ(Text(terminal, "ctcaddresslab"), "Mill Lane");
    EXPECT_EQ(Text(terminal, "ctcfaxlab"), "<None>");
    EXPECT_EQ(terminal.Find<QWidget>("ctcemailxpt")->cursor().shape(), Qt::PointingHandCursor);
    terminal.Press("ctcemailxpt");
    // The helper gets four arguments. The second is the address and the third is the subject,
    // which is "NULL" from this screen. The fourth is the main window's handle.
    EXPECT_EQ(WaitForMail(terminal, mail), "-\nbob@mill.example\nNULL\n" + terminal.Main().Handle() + "\n");
    OpenContactWindow()->close();

    // From a purchase order the subject asks for its status; a deleted supplier is reported.
    TSupplierParts parts;
    parts.supermen = &terminal.Main().Suppliers();
    // The handle given here reaches the helper as its fourth argument, "42".
    parts.windowHandle = [] { return std::string("42"); };
    // The name is matched regardless of case to find Miller's address. The window title uses the
    // name as passed.
    ContactSupplier(parts, "MILLER & SONS", "8");
    EXPECT_EQ(OpenContactWindow()->windowTitle(), "Contact MILLER & SONS for Order 8");
    terminal.Press("ctcemailxpt");
    EXPECT_EQ(WaitForMail(terminal, mail), "-\nbob@mill.example\nStatus for order 8?\n42\n");
    OpenContactWindow()->close();
    // A name not in the list raises the request error instead of opening a window.
    ContactSupplier(parts, "Gone", "3");
    EXPECT_EQ(AlertTexts(terminal).back(), "Request Error: Sorry, supplier Gone has been deleted. \r\n"
                                           "Please recreate this supplier, using exactly the same name.");
}

TEST(OrderGenerationScreenTest, StoreAndBillingDetailsAndTheEndMessageAreKeptUntilDontSave)
{
    TTerminalFixture terminal(Shop());
    terminal.Press(kSetupModule);
    terminal.Press("cnfsdtxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::SDT);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Order Generation Master File");

    terminal.Answer("Change", {"My Cafe", "2 Low St\r\nTown", "Ann", "111", "222", "cafe@example.org"});
    terminal.Press("sdtstorebtn");
    EXPECT_EQ(terminal.Dialogs().back().Title, "Change This Store's Details");
    // "Don't Change" on the billing form leaves billing at its default record.
    terminal.Answer("Don't Change");
    terminal.Press("sdtbillbtn");
    EXPECT_EQ(terminal.Dialogs().back().Title, "Change Billing Details");
    const tsupermen& supermen = terminal.Main().Suppliers();
    EXPECT_EQ(supermen.store, (storerec{"My Cafe", "2 Low St\r\nTown", "Ann", "111", "222", "cafe@example.org"}));
    EXPECT_EQ(supermen.billing, storerec{});
    // The store string has the name, the address lines, then phone and fax separated by a tab.
    // Contact and e-mail are left out.
    EXPECT_EQ(GetStoreRecString(supermen.store), "My Cafe\r\n2 Low St\r\nTown\r\nPhone: 111\tFax: 222\r\n");

    terminal.Press("sdtendbtn");
    auto* editor = terminal.Find<QTextEdit>("edmeditbox");
    ASSERT_NE(editor, nullptr);
    editor->setPlainText("Thank you");
    editor->selectAll();
    terminal.Press("edmboldbtn");
    // Leaving the editor with Don't Save discards the text and formatting.
    terminal.Press("edmdontsavebtn");
    EXPECT_TRUE(supermen.endMessage.address.empty());

    terminal.Press("sdtendbtn");
    editor = terminal.Find<QTextEdit>("edmeditbox");
    editor->setPlainText("Thank you");
    editor->selectAll();
    terminal.Press("edmboldbtn");
    terminal.Press("edmitalicbtn");
    terminal.Press("edmsavebtn");
    // The message is kept as rich text, so its HTML carries the bold and italic styles.
    EXPECT_NE(supermen.endMessage.address.find("Thank you"), std::string::npos);
    EXPECT_NE(supermen.endMessage.address.find("font-weight:700"), std::string::npos);
    EXPECT_NE(supermen.endMessage.address.find("font-style:italic"), std::string::npos);
    // A one-bit bitmap stream with something drawn on it.
    const std::string& picture = supermen.endPicture;
    ASSERT_GT(picture.size(), 30u);
    // A bitmap stream starts with "BM". Byte 28 of the standard header is the low byte of the bits
    // per pixel, here 1.
    EXPECT_EQ(picture.substr(0, 2), "BM");
    EXPECT_EQ(picture[28], 1);
    const QImage image = QImage::fromData(QByteArray::fromStdString(picture));
    EXPECT_EQ(image.depth(), 1);
    bool dark = false;
    bool light = false;
    // Finding both dark and light pixels shows the message was drawn onto the picture, not left
    // blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            (image.pixelColor(x, y).lightness() < 128 ? dark : light) = true;
    EXPECT_TRUE(dark && light);
    tsupermen saved;
    LoadSupermen(saved);
    // Saving the message writes the whole supplier record to the file at once.
    EXPECT_EQ(saved, supermen);
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::SDT));

    // The message is opened again as it was saved.
    terminal.Press("sdtendbtn");
    EXPECT_EQ(terminal.Find<QTextEdit>("edmeditbox")->toPlainText(), "Thank you");
    terminal.Press("edmdontsavebtn");

    // Don't Save undoes the store details and the message together, restoring the original file
    // and the store name "Corner Cafe".
    terminal.Press("sdtdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(terminal.ReadData(kSupplierFile), ShopSuppliers());
    EXPECT_EQ(terminal.Main().Suppliers().store.name, "Corner Cafe");
}

} // namespace
} // namespace zentova
