// The printers screen through its real widgets, on a network server with a printing system in
// memory, and the document preview's size.
#include "../printing/fake_escpos_printer.h"
#include "../printing/fake_print_system.h"
#include "../store/scratch_folder.h"
#include "dialog_test_host.h"
#include "modal_script.h"
#include "settings_file.h"
#include "terminal_fixture.h"
#include "printing/printers.h"
#include "printing/ui/printers_screen.h"
#include "printing/ui/show_document.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zentova {
namespace {

using testing::ClickEnabled;
using testing::Find;
using testing::ModalScript;
using testing::ReadFileBytes;
using testing::RecordingDialogHost;
using testing::TFakePrintSystem;
using testing::TScratchFolder;

// Chooses in the field dialog's choice fields (-1: none) and confirms.
ModalScript::Step ChooseStep(std::vector<int> choices)
{
    // The step keeps its own copy of the choices. Choice i goes to the combo box named
    // frmfield{i+1}box, and -1 clears it, so {1, -1} picks the second entry of field 1 and leaves
    // field 2 empty. A missing box ends the step through ASSERT_NE before it confirms.
    return [choices](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            auto* box = Find<QComboBox>(dialog, ("frmfield" + std::to_string(i + 1) + "box").c_str());
            ASSERT_NE(box, nullptr);
            box->setCurrentIndex(choices[i]);
        }
        ClickEnabled(dialog, "frmconfirmbtn");
    };
}

ModalScript::Step TypeStep(const QString& text)
{
    // The field is cleared first so that an earlier, rejected attempt does not stay in front of
    // the new text. The text is typed key by key, so the field gets the same input a user would
    // give. An empty text confirms an empty field, which the "Computer Name Filter" check rejects.
    return [text](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* box = Find<QLineEdit>(dialog, "frmfield1box");
        ASSERT_NE(box, nullptr);
        box->clear();
        QTest::keyClicks(box, text);
        ClickEnabled(dialog, "frmconfirmbtn");
    };
}

ModalScript::Step AlertStep(const std::string& text)
{
    // The step checks that the next modal is a form error showing exactly this text. It then
    // clicks the label, which is how the script dismisses the alert before its next step runs.
    return [text](QWidget* alert) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle().toStdString(), "Form Error");
        auto* label = Find<QLabel>(alert, "alerttextlab");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), text);
        QTest::mouseClick(label, Qt::LeftButton);
    };
}

// Members are built in declaration order: the scratch folder before the store inside it, the
// settings and categories before the printers that use them, and the flow before the constructor
// registers screens into it.
class PrintersScreenTest : public ::testing::Test {
protected:
    PrintersScreenTest()
    {
        // The store is made current before any settings file is written. The destructor clears it
        // again so that no later test reaches this fixture's folder.
        TDataStore::SetCurrent(&store);
        std::filesystem::create_directories(store.DynamicDir());
        // Three queues are installed but only Receipt gets a role, so every other role starts
        // without a printer.
        system->installed = {"Bar", "Kitchen", "Receipt"};
        settings.Record().Printer(TPrinterRole::Receipt).printerName = "Receipt";
        settings.SaveCfg();
        // As at start-up: the network server writes its own name into the file.
        settings.LoadCfg();
        // The printers read the settings and the print system only after the file has been saved
        // and loaded back.
        printers.RefreshPrinters();
        // The Config screen is registered so that going back from the printers screen has
        // somewhere to land.
        flow.Register(std::make_unique<TScreen>(TScreenCode::Config));
        auto screen = std::make_unique<TPrintersScreen>(flow, printers, settings, host.frame.get());
        // The panel pointer is taken before the screen is moved into the flow. From then on the
        // flow owns it, and the pointer is valid only while the flow lives.
        panel = screen->Panel();
        flow.Register(std::move(screen));
    }
    ~PrintersScreenTest() override { TDataStore::SetCurrent(nullptr); }

    // Entered from the set-up screen, as the flow does it but without the frame window.
    void EnterScreen()
    {
        // The back code is set before the current code, so MarkAndGoBack later returns to Config.
        flow.SetBack(TScreenCode::Config);
        flow.SetCurrentCode(TScreenCode::Print);
        settings.VertCfg();
        panel->Enter();
    }

    // Rows are read in display order. The indices the tests use (3 for Bar B, 5 for the default
    // receipt) are positions in this list.
    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> texts;
        auto* list = Find<QListWidget>(panel, "prnlistbox");
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    QListWidget* List() const { return Find<QListWidget>(panel, "prnlistbox"); }

    RecordingDialogHost host;
    TScratchFolder folder;
    TDataStore store{folder.Path() + "program/", folder.Path() + "tmp/"};
    std::shared_ptr<TFakePrintSystem> system = std::make_shared<TFakePrintSystem>();
    TSettings settings{TTerminalRole::NetworkServer, "TILL-SERVER"};
    TCategoryPrinters categories;
    TPrinters printers{settings, categories, system};
    TScreenFlow flow{{}};
    TPrintersPanel* panel = nullptr;
};

TEST_F(PrintersScreenTest, ChangeAsksForBothChoicesAndReplacesTheRolesPrinter)
{
    EnterScreen();
    EXPECT_FALSE(Find<QPushButton>(panel, "prnchangebtn")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(panel, "prndelbtn")->isEnabled());
    // Change and Delete stay disabled until a row is selected. Row 3 is Bar B, as the dialog title
    // checked in the first step shows.
    List()->setCurrentRow(3);
    ModalScript script;
    script
        .Then([](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Change Bar B Printer");
            EXPECT_EQ(Find<QComboBox>(dialog, "frmfield1box")->currentIndex(), -1);
            EXPECT_EQ(Find<QComboBox>(dialog, "frmfield2box")->currentText(), "Zentova (Default)");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmconfirmbtn")->text(), "Change");
            EXPECT_EQ(Find<QPushButton>(dialog, "frmcancelbtn")->text(), "Don't Change");
        })
        .Then(ChooseStep({-1, 0}))
        .Then(AlertStep("Please enter a value for field 'Printer Address'."))
        .Then(ChooseStep({1, -1}))
        .Then(AlertStep("Please enter a value for field 'Paper Size Control'.\r\nZentova is recommended."))
        .Then(ChooseStep({1, 1}));
    // The script is started before the click because the click opens the modal dialog that the
    // steps then work through. Finished confirms that all six steps ran.
    script.Start();
    ClickEnabled(panel, "prnchangebtn");
    EXPECT_TRUE(script.Finished());
    // After the change, the row shows role and printer, and the selection stays on the same row.
    EXPECT_EQ(ListTexts()[3], "Bar B (Kitchen)");
    EXPECT_EQ(List()->currentRow(), 3);
    // The category choices line up with the list rows, so index 3 is Bar B here too.
    EXPECT_EQ(categories.Choices()[3].printerName, "Kitchen");
    // A role's printer is no network printer: leaving the program would not ask.
    EXPECT_FALSE(flow.Changed(TScreenCode::Print));
    // A second settings object reads the saved file back. The paper choice at index 1 was stored
    // as OperatingSystem.
    TSettings saved(TTerminalRole::Standalone);
    saved.LoadCfg();
    EXPECT_EQ(saved.Record().Printer(TPrinterRole::BarB).printerName, "Kitchen");
    EXPECT_EQ(saved.Record().Printer(TPrinterRole::BarB).options.PaperSizeControl(),
              TPaperSizeControl::OperatingSystem);
}

TEST_F(PrintersScreenTest, NetworkReceiptPrintersAreAddedCheckedAndDeleted)
{
    EnterScreen();
    ModalScript script;
    // An empty filter and one containing a space are rejected in turn; "TILL-*" is accepted.
    script.Then(TypeStep(""))
        .Then(AlertStep("Please enter a value for field 'Computer Name Filter'."))
        .Then(TypeStep("TILL 3"))
        .Then(AlertStep("Invalid computer name, allowed characters are letters (a-z, A-Z), digits (0-9), hyphens (-), and "
                    "asterisks (*)."))
        .Then(TypeStep("TILL-*"));
    script.Start();
    ClickEnabled(panel, "prnnewbtn");
    EXPECT_TRUE(script.Finished());
    // The new network printer is appended after the role rows and prints nowhere until a printer
    // is chosen for it. Row 5, the default receipt, keeps Receipt.
    EXPECT_EQ(ListTexts().back(), "TILL-*'s Receipt (No Printing)");
    EXPECT_EQ(ListTexts()[5], "Default Receipt (Receipt)");
    // Unlike a role's printer, adding a network printer marks the screen as changed.
    EXPECT_TRUE(flow.Changed(TScreenCode::Print));

    List()->setCurrentRow(5);
    // The default receipt row cannot be deleted; the added row at 6 can.
    EXPECT_FALSE(Find<QPushButton>(panel, "prndelbtn")->isEnabled());
    List()->setCurrentRow(6);
    ClickEnabled(panel, "prndelbtn");
    EXPECT_EQ(ListTexts().size(), 6u);
    // Deleting the last row moves the selection up to the row above it.
    EXPECT_EQ(List()->currentRow(), 5);
}

TEST_F(PrintersScreenTest, DontSavePutsBackTheSettingsOfEntry)
{
    // The file's bytes are read before entering, so the later comparison covers everything the
    // screen writes.
    const std::string before = ReadFileBytes(DynCompat("CFG"));
    EnterScreen();
    ModalScript script;
    script.Then(TypeStep("PDA*"));
    script.Start();
    ClickEnabled(panel, "prnnewbtn");
    // The new printer reaches the file at once, before any save choice is made.
    ASSERT_TRUE(ReadFileBytes(DynCompat("CFG")) != before);

    // Don't Save puts the file back byte for byte and drops the network printer from memory,
    // leaving one row per role.
    ASSERT_TRUE(flow.MarkAndGoBack(TEditMark::DontSave));
    EXPECT_EQ(flow.CurrentScreen(), TScreenCode::Config);
    EXPECT_TRUE(ReadFileBytes(DynCompat("CFG")) == before);
    EXPECT_TRUE(settings.Record().networkReceiptPrinters.empty());
    EXPECT_EQ(printers.PrintersList().size(), kPrinterRoleCount);

    // "Save" keeps the new printer.
    EnterScreen();
    // A fresh script is needed because the previous one has already run all its steps.
    script = ModalScript();
    script.Then(TypeStep("PDA*"));
    script.Start();
    ClickEnabled(panel, "prnnewbtn");
    ASSERT_TRUE(flow.MarkAndGoBack(TEditMark::Save));
    TSettings saved(TTerminalRole::NetworkServer);
    saved.LoadCfg();
    ASSERT_EQ(saved.Record().networkReceiptPrinters.size(), 1u);
    EXPECT_EQ(saved.Record().networkReceiptPrinters[0].computerNameFilter, "PDA*");
}

// Fills the ESC/POS printer form (choices by index) and saves.
ModalScript::Step FillEscPos(const QString& name, int connection, const QString& address, int width, int cutter)
{
    // The captured names and indices are copied into the step. Fields 1 and 3 are text fields;
    // fields 2, 4 and 5 are combo boxes set by index.
    return [=](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "ESC/POS Printer");
        for (const auto& [field, text] : {std::pair{"frmfield1box", name}, {"frmfield3box", address}}) {
            auto* box = Find<QLineEdit>(dialog, field);
            ASSERT_NE(box, nullptr);
            box->clear();
            QTest::keyClicks(box, text);
        }
        for (const auto& [field, index] : {std::pair{"frmfield2box", connection}, {"frmfield4box", width}, {"frmfield5box", cutter}})
            Find<QComboBox>(dialog, field)->setCurrentIndex(index);
        ClickEnabled(dialog, "frmconfirmbtn");
    };
}

TEST_F(PrintersScreenTest, EscPosPrintersAreAddedCheckedOfferedToTheRolesAndShowTheirStatus)
{
    testing::TFakeEscPosPrinter thermal;
    // These status bytes are what the later wait expects the panel to show as "Paper out".
    thermal.SetStatus({"\x1e\x32\x72", 3});
    // A device path that names a data file, as a typing slip would.
    const std::string dataFile = DynCompat("DAT");
    testing::WriteFileBytes(dataFile, "the shop's sales");
    EnterScreen();
    EXPECT_FALSE(Find<QPushButton>(panel, "prneschangebtn")->isEnabled());
    ModalScript script;
    // The attempts are, in order: the name of an installed queue, an address without a port, a
    // device path that is a plain file, and finally the fake printer's address with width index 0
    // and cutter index 1.
    script.Then(FillEscPos("Kitchen", 1, "10.0.0.9", 1, 0))
        .Then(AlertStep("There is already a printer called Kitchen."))
        .Then(FillEscPos("Front Thermal", 1, "printer:", 1, 0))
        .Then(AlertStep("Give the printer's network address as host:port, for example 192.168.1.50:9100."))
        .Then(FillEscPos("Front Thermal", 2, QString::fromStdString(dataFile), 1, 0))
        .Then(AlertStep(dataFile + " is a file, not a printer: give the printer's device, for example /dev/usb/lp0. "
                                   "Prints are never written into a file."))
        .Then(FillEscPos("Front Thermal", 1, QString::fromStdString(thermal.Address()), 0, 1));
    script.Start();
    ClickEnabled(panel, "prnescnewbtn");
    EXPECT_TRUE(script.Finished());
    // Width index 0 is stored as 384 and, as the list shows, displayed as 58 mm.
    EXPECT_EQ(ReadFileBytes(DynCompat("ESCPOS")), "Front Thermal\tNetwork\t" + thermal.Address() + "\t384\tno cutter\n");
    auto* escPos = Find<QListWidget>(panel, "prnescposbox");
    ASSERT_EQ(escPos->count(), 1);
    EXPECT_EQ(escPos->item(0)->text().toStdString(), "Front Thermal (Network " + thermal.Address() + ", 58 mm)");
    // The ESC/POS printer is listed after the system's queues, so the roles can choose it.
    EXPECT_EQ(printers.InstalledPrinters(), (std::vector<std::string>{"Bar", "Kitchen", "Receipt", "Front Thermal"}));

    // The status is asked in the background and shown once it is known.
    auto* status = Find<QLabel>(panel, "prnescstatuslab");
    // The status arrives in the background, so events are processed for up to 5 s until the label
    // changes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Status: Paper out"; }, 5000)) << status->text().toStdString();

    // Renamed: the entry is replaced, not doubled.
    script = ModalScript();
    // The same address under a new name replaces the entry instead of adding a second one.
    script.Then(FillEscPos("Till Thermal", 1, QString::fromStdString(thermal.Address()), 1, 0));
    script.Start();
    ClickEnabled(panel, "prneschangebtn");
    EXPECT_EQ(printers.EscPosPrinters().Names(), std::vector<std::string>{"Till Thermal"});
    ClickEnabled(panel, "prnescdelbtn");
    EXPECT_EQ(escPos->count(), 0);
    // After deleting the only ESC/POS printer the file is left empty.
    EXPECT_EQ(ReadFileBytes(DynCompat("ESCPOS")), "");
}

TEST_F(PrintersScreenTest, StandaloneTerminalCannotAddNetworkPrinters)
{
    // These settings are never loaded from the file, so a standalone terminal shows only the six
    // role rows and its Receipt role has no printer.
    TSettings standalone(TTerminalRole::Standalone);
    TPrinters local(standalone, categories, system);
    local.RefreshPrinters();
    TPrintersPanel localPanel(local, host.frame.get());
    localPanel.Enter();
    EXPECT_FALSE(Find<QPushButton>(&localPanel, "prnnewbtn")->isEnabled());
    EXPECT_EQ(Find<QListWidget>(&localPanel, "prnlistbox")->count(), 6);
    EXPECT_EQ(Find<QListWidget>(&localPanel, "prnlistbox")->item(5)->text(), "Receipt (No Printing)");
}

TEST(DocumentPreviewTest, PreviewIsThePictureWithAMarginUpToItsTallestShape)
{
    struct Case {
        QSize picture;
        int workAreaHeight;
        QSize expected;
    };
    // Width is the picture's plus 64 (208→272, 794→858). Height is the picture's, capped at 1.4
    // times the preview width (272×1.4=380.8→381) and at the work area (1123→700).
    const Case cases[] = {
        {{208, 300}, 1000, {272, 300}},
        // A long receipt: at most 1.4 times the width.
        {{208, 2000}, 1000, {272, 381}},
        // A page of an order: at most the work area.
        {{794, 1123}, 700, {858, 700}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentPreviewSize(c.picture, c.workAreaHeight), c.expected);
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// The settings file of a terminal whose Kitchen A printer is not installed.
std::string CfgWithMissingKitchenPrinter()
{
    // Kitchen A names a queue that is not installed. Bar B is set to "no printing", which the
    // single expected warning shows is not reported as missing.
    return testing::SettingsFile([](TSettingsRecord& r) {
        r.Printer(TPrinterRole::KitchenA).printerName = "ZentovaMissingQueue";
        r.Printer(TPrinterRole::BarB).printerName = "no printing";
    });
}

TEST(PrintersTerminalTest, MissingPrintersAreReportedOnceAndTheScreenIsReachedFromSetUp)
{
    testing::TTerminalFixture terminal(testing::TTerminalSetup().WithData("CFG", CfgWithMissingKitchenPrinter()));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    // The warning was given while the terminal started, before the main screen was reached.
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "Warning");
    EXPECT_EQ(terminal.Dialogs()[0].Text,
              "The printer for Kitchen A, namely ZentovaMissingQueue, was not found.\r\nCorrect this setting in the "
              "Printers Master File as soon as possible.");

    ASSERT_TRUE(terminal.Flow().ChangeScreen(TScreenCode::Config));
    // The printers screen is reached from set-up through this control.
    terminal.Press("cnfprnxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Print);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Printers Master File");
    auto* list = terminal.Find<QListWidget>("prnlistbox");
    ASSERT_NE(list, nullptr);
    // The list keeps the missing queue's name as it was written.
    EXPECT_EQ(list->item(0)->text(), "Kitchen A (ZentovaMissingQueue)");
    EXPECT_EQ(list->count(), 6);
    terminal.Press("prndontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    // The check ran on the way to the first screen only.
    EXPECT_EQ(terminal.Dialogs().size(), 1u);
}

} // namespace
} // namespace zentova
