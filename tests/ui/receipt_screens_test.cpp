// The VAT screen and the receipt settings screen in the running terminal, and the payment types
// window on its own with its form and alerts answered.
#include "../store/scratch_folder.h"
#include "common/date_time.h"
#include "common/ui/shell_windows.h"
#include "common/ui/screen_clock.h"
#include "dialog_test_host.h"
#include "modal_script.h"
#include "printing/ui/receipt_settings_screen.h"
#include "sales/payment_types.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/ui/payment_types_window.h"
#include "sales/ui/vat_screen.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"
#include "terminal_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zentova {
namespace {

using testing::Find;
using testing::ModalScript;
using testing::RecordingDialogHost;
using testing::TScratchFolder;
using testing::TTerminalFixture;

// Types into a box and moves the focus on, so that its leave handler runs.
void TypeInto(QLineEdit* box, const QString& text, QWidget* next)
{
    // Activating the window first lets the later focus change deliver real focus events, and
    // selecting all makes the typed text replace the box's old content rather than add to it.
    box->window()->activateWindow();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    // Moving the focus away is what runs the box's leave handler, and processing events lets any
    // alert or save it triggers finish before the caller checks the result.
    next->setFocus();
    QApplication::processEvents();
}

// A click on a check box's mark.
void Tick(QCheckBox* box)
{
    // A real mouse click emits the box's clicked signal, which setChecked would not, so the screen
    // reacts as it would to a user.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A fresh TSettings loads the stored configuration, so the tests see what was written, not the
// values the screen holds in memory.
TSettingsRecord SavedSettings()
{
    TSettings reread;
    reread.LoadCfg();
    return reread.Record();
}

TEST(VatScreenTest, ChangesAreSavedAtOnceAndDontSavePutsThemBack)
{
    TTerminalFixture terminal;
    // The first press opens the configuration screen, whose VAT link the second press follows;
    // "Don't Save" later returns to that same configuration screen.
    terminal.Press("bmlab6area");
    terminal.Press("cnfvatxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::VAT);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "VAT + Sales Tax Master File");

    auto* registered = terminal.Find<QCheckBox>("vatregbox");
    auto* include = terminal.Find<QCheckBox>("vatincbox");
    auto* rate = terminal.Find<QLineEdit>("vatratebox");
    auto* name = terminal.Find<QLineEdit>("vatnamebox");
    ASSERT_TRUE(registered && include && rate && name);
    EXPECT_TRUE(registered->isChecked());
    // 14 and "Vat" are the values present on entry, which "Don't Save" restores further down.
    EXPECT_EQ(rate->text(), "14");
    EXPECT_EQ(name->text(), "Vat");

    TypeInto(rate, "17.5", name);
    TypeInto(name, "GST", rate);
    // Each call rereads the stored configuration, so this shows that the leave handlers have
    // already written the new rate and name.
    EXPECT_EQ(SavedSettings().vatRate, 17.5);
    EXPECT_EQ(SavedSettings().vatDisplayName, "GST");

    // A negative rate is refused and the rate stays.
    TypeInto(rate, "-5", name);
    // The fixture records each dialog instead of waiting for a person, so the refusal can be
    // checked by its title and text.
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "Form Error");
    EXPECT_EQ(terminal.Dialogs().back().Text, "The VAT rate cannot be negative.");
    EXPECT_EQ(SavedSettings().vatRate, 17.5);
    EXPECT_EQ(rate->text(), "17.5");

    // Clearing "Store Registered For VAT" disables what depends on it, and is saved at once.
    Tick(registered);
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_FALSE(include->isEnabled());
    EXPECT_FALSE(terminal.Find<QLabel>("vatratelab")->isEnabled());
    // The display name stays editable because only the rate and the include box depend on
    // registration.
    EXPECT_TRUE(name->isEnabled());
    EXPECT_FALSE(SavedSettings().registeredForVat);
    // The screen is marked as changed, so leaving it through a link raises the save prompt seen in
    // the next test.
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::VAT));

    // "Don't Save" writes back the values from entry, undoing edits that were already stored one
    // by one.
    terminal.Press("vatdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    const TSettingsRecord restored = SavedSettings();
    EXPECT_TRUE(restored.registeredForVat);
    EXPECT_EQ(restored.vatRate, 14);
    EXPECT_EQ(restored.vatDisplayName, "Vat");

    // Kept: the screen shows the values of entry again, and the new rate stays after "Save".
    terminal.Press("cnfvatxpt");
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_EQ(rate->text(), "14");
    // Prices including VAT was true on entry, as the next test shows, so this tick clears it and
    // "Save" keeps it cleared.
    Tick(include);
    terminal.Press("vatsavearea");
    EXPECT_FALSE(SavedSettings().pricesIncludeVat);
}

TEST(VatScreenTest, LinksAskToSaveOnTheWayToTheReceiptSettings)
{
    TTerminalFixture terminal;
    terminal.Press("bmlab6area");
    terminal.Press("cnfvatxpt");
    Tick(terminal.Find<QCheckBox>("vatincbox"));
    // The answer is queued before the link press, because the save prompt is modal and appears
    // during that press.
    terminal.Answer("Don't Save");
    terminal.Press("vatrgenxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::RGen);
    // Exactly one dialog appears: the save prompt, with no other alert on the way to the receipt
    // settings.
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "Save VAT + Sales Tax Master File?");
    // Answering "Don't Save" put the include flag back to its value on entry.
    EXPECT_TRUE(SavedSettings().pricesIncludeVat);

    // And back: the receipt settings link to the VAT screen.
    terminal.Press("rgnvatxpt");
    EXPECT_EQ(terminal.Screen(), TScreenCode::VAT);
}

class ReceiptSettingsTest : public ::testing::Test {
protected:
    ReceiptSettingsTest()
    {
        // Every test in this fixture starts on the receipt settings screen, reached through the
        // configuration screen.
        terminal.Press("bmlab6area");
        terminal.Press("cnfrgenxpt");
    }

    QImage Preview() const { return terminal.Find<QLabel>("rgnpreviewlab")->pixmap().toImage(); }

    TTerminalFixture terminal;
};

TEST_F(ReceiptSettingsTest, SaveKeepsTheHeaderLinesAndWritesThePaymentTypes)
{
    ASSERT_EQ(terminal.Screen(), TScreenCode::RGen);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Receipt Generation Master File");
    // The preview timer runs only while the screen is shown; the Save test checks that it has
    // stopped after leaving.
    EXPECT_TRUE(terminal.Main().ReceiptSettingsScreen().Panel()->PreviewTimer().isActive());
    EXPECT_FALSE(Preview().isNull());
    EXPECT_EQ(Preview().width(), 208);

    auto* line1 = terminal.Find<QLineEdit>("rgnhead1box");
    auto* line2 = terminal.Find<QLineEdit>("rgnhead2box");
    // A fresh terminal has "No Store Name" as its only header line, and the second line is empty.
    EXPECT_EQ(line1->text(), "No Store Name");
    EXPECT_EQ(line2->text(), "");
    TypeInto(line1, "Harbour Grill", line2);
    TypeInto(line2, "Tax Invoice", line1);
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::RGen));
    // The header is kept only when the screen is left.
    EXPECT_EQ(SavedSettings().receiptHeader, "No Store Name");
    // The new type goes only into the main window's list in memory; the file is written when the
    // screen is saved.
    terminal.Main().PaymentTypes().Add("Card");

    terminal.Press("rgnsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    // Each header line ends with CR LF, including the last, so "Harbour Grill" and "Tax Invoice"
    // become "Harbour Grill\r\nTax Invoice\r\n".
    EXPECT_EQ(SavedSettings().receiptHeader, "Harbour Grill\r\nTax Invoice\r\n");
    TPaymentTypes saved;
    saved.LoadPaymentTypes();
    // "Cash" is the starting type and "Card" is appended after it.
    EXPECT_EQ(saved.Names(), (std::vector<std::string>{"Cash", "Card"}));
    EXPECT_FALSE(terminal.Main().ReceiptSettingsScreen().Panel()->PreviewTimer().isActive());
}

TEST_F(ReceiptSettingsTest, DontSaveRestoresTheValuesOfEntryAndThePaymentTypes)
{
    // Both gratuity prompts start ticked and round-down starts clear, so each tick flips its
    // value; combo index 2 stands for rounding to the nearest 100 cents.
    Tick(terminal.Find<QCheckBox>("rgngratnowbox"));
    Tick(terminal.Find<QCheckBox>("rgngratlaterbox"));
    Tick(terminal.Find<QCheckBox>("rgndownbox"));
    terminal.Find<QComboBox>("rgnroundbox")->setCurrentIndex(2);
    // Each change is saved as it is made.
    TSettingsRecord changed = SavedSettings();
    EXPECT_FALSE(changed.gratuityPromptCashUpNow);
    EXPECT_FALSE(changed.gratuityPromptCashUpLater);
    EXPECT_TRUE(changed.alwaysRoundDown);
    EXPECT_EQ(changed.rounding, TRounding::Nearest100Cents);
    terminal.Main().PaymentTypes().Add("Card");

    // "Don't Save" restores the four settings and also throws away the added payment type.
    terminal.Press("rgndontsavearea");
    const TSettingsRecord restored = SavedSettings();
    EXPECT_TRUE(restored.gratuityPromptCashUpNow);
    EXPECT_TRUE(restored.gratuityPromptCashUpLater);
    EXPECT_FALSE(restored.alwaysRoundDown);
    EXPECT_EQ(restored.rounding, TRounding::DontRound);
    EXPECT_EQ(terminal.Main().PaymentTypes().Names(), std::vector<std::string>{"Cash"});
    // No payment types file exists, because the added "Card" was never saved.
    EXPECT_FALSE(terminal.DataExists("PAY"));
}

// What a secondary window asks of the shell, recorded; the panel stays where it is.
class TRecordingWindows : public TShellWindows {
public:
    // The object registers itself as the shell's windows while it lives and removes itself when
    // destroyed, so later code never reaches a destroyed recorder.
    TRecordingWindows() { SetShellWindows(this); }
    ~TRecordingWindows() override { SetShellWindows(nullptr); }

    void Interchange(QWidget*, const std::string&) override {}
    // Showing the cancel area's parent stands the panel up in place of a real secondary window,
    // and freeing hides it again, so tests can click its buttons.
    void CreateSecWindow(const std::string& title, QWidget* cancelArea) override
    {
        secTitle = title;
        secCancel = cancelArea;
        secOpen = true;
        cancelArea->parentWidget()->show();
    }
    void FreeSecWindow() override
    {
        secOpen = false;
        secCancel->parentWidget()->hide();
    }
    void Blend(TBlendDirection, QWidget*) override {}
    void Defocus() override {}
    QWidget* FrameWindow() const override { return nullptr; }
    QWidget* MainWindow() const override { return nullptr; }
    void ShowSalesPanel(QWidget*, QSize, TMainWindowPlace) override {}
    void EnterSalesDisplayMode() override {}
    void RestoreOldRes() override {}
    bool InSalesDisplayMode() const override { return false; }
    void ShowOverOrderScreen(QWidget*, QRect, const std::function<bool()>&) override {}
    TScreenClock& Clock() override { return clock; }

    std::string secTitle;
    QWidget* secCancel = nullptr;
    bool secOpen = false;
    TScreenClock clock;
};

// Types into the field dialog's first field and confirms.
ModalScript::Step FillName(const QString& name)
{
    // The field is cleared before typing, so FillName("") confirms an empty name.
    return [name](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Add Payment Type");
        auto* box = Find<QLineEdit>(dialog, "frmfield1box");
        ASSERT_NE(box, nullptr);
        box->clear();
        QTest::keyClicks(box, name);
        QTest::mouseClick(Find<QPushButton>(dialog, "frmconfirmbtn"), Qt::LeftButton);
    };
}

ModalScript::Step Alert(const std::string& title, const std::string& text)
{
    return [title, text](QWidget* alert) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle().toStdString(), title);
        auto* label = Find<QLabel>(alert, "alerttextlab");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), text);
        // A click on the alert's text is what dismisses it in these scripts.
        QTest::mouseClick(label, Qt::LeftButton);
    };
}

// The receipt settings panel on its own, with its dialogs answered.
class ReceiptSettingsPanelTest : public ::testing::Test {
protected:
    ReceiptSettingsPanelTest()
    {
        // The store is made current before the panel is built, so the files the panel reads and
        // writes land in the scratch folder.
        TDataStore::SetCurrent(&store);
        // The hook resizes the order list whenever the number of tables changes, which the tables
        // test relies on; InitOrds(1) starts with one table.
        settings.SetOrderListHook([this](int count) { tables.InitOrds(static_cast<std::size_t>(count)); });
        tables.InitOrds(1);
        panel = std::make_unique<TReceiptSettingsPanel>(
            TReceiptSettingsParts{&settings, &types, &tables, &sales, &users, &renderers}, host.frame.get());
        panel->show();
        panel->Enter();
    }
    ~ReceiptSettingsPanelTest() override
    {
        // The panel is destroyed first, while the store is still current.
        panel.reset();
        TDataStore::SetCurrent(nullptr);
    }

    QImage Preview() const { return Find<QLabel>(panel.get(), "rgnpreviewlab")->pixmap().toImage(); }

    // Members are built in declaration order, so the folder exists before the store that uses its
    // path and sales exists before the tables built on it.
    RecordingDialogHost host;
    TRecordingWindows windows;
    TScratchFolder folder;
    TDataStore store{folder.Path() + "program/", folder.Path() + "tmp/"};
    TSettings settings;
    TPaymentTypes types;
    tsmen sales;
    TTables tables{sales};
    TUsers users;
    TReceiptRendererCache renderers;
    std::unique_ptr<TReceiptSettingsPanel> panel;
};

TEST_F(ReceiptSettingsPanelTest, ChosenFontIsStoredAtOnceAndRedrawsThePreview)
{
    const QImage before = Preview();
    // Start is called before the click that opens a modal dialog; each step then handles the next
    // modal that appears, in order.
    ModalScript script;
    script.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The stored "Arial" shows as the face that stands in for it.
        EXPECT_EQ(dialog->currentFont().family(), QFontInfo(QFont("Arial")).family());
        // 9 points and bold are the stored defaults.
        EXPECT_EQ(dialog->currentFont().pointSize(), 9);
        EXPECT_TRUE(dialog->currentFont().bold());
        dialog->setCurrentFont(QFont("Liberation Serif", 14));
        dialog->accept();
    });
    script.Start();
    panel->ChangeFontClicked();
    ASSERT_TRUE(script.Finished());

    const TFontDescription stored = SavedSettings().receiptFont.Description();
    EXPECT_EQ(stored.family, "Liberation Serif");
    EXPECT_EQ(stored.pointSize, 14);
    // The chosen QFont was made without bold, so the stored description is not bold either.
    EXPECT_FALSE(stored.Bold());
    EXPECT_TRUE(panel->Changed());
    // A 14-point face makes the same bill taller than the 9-point one drawn before.
    EXPECT_GT(Preview().height(), before.height());
    // The renderer cache, looked up by the stored description, now holds the chosen face.
    EXPECT_EQ(renderers.For(stored).Font().family(), "Liberation Serif");

    // Cancelled: nothing changes.
    ModalScript cancel;
    cancel.Then([](QWidget* modal) {
        ASSERT_NE(qobject_cast<QFontDialog*>(modal), nullptr);
        // Rejecting the dialog leaves the font stored before it unchanged.
        static_cast<QDialog*>(modal)->reject();
    });
    cancel.Start();
    panel->ChangeFontClicked();
    EXPECT_EQ(SavedSettings().receiptFont.Description().family, "Liberation Serif");
}

TEST_F(ReceiptSettingsPanelTest, NumberOfTablesIsCheckedThenAppliedToTheOrders)
{
    ModalScript script;
    const auto fill = [](const char* typed) {
        return [typed](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Change Number Of Tables");
            auto* box = Find<QLineEdit>(dialog, "frmfield1box");
            box->clear();
            QTest::keyClicks(box, typed);
            QTest::mouseClick(Find<QPushButton>(dialog, "frmconfirmbtn"), Qt::LeftButton);
        };
    };
    // The count must be from 1 to 250: 0 and 251 each raise an alert and reopen the form, and 12
    // is accepted.
    script.Then(fill("0"))
        .Then(Alert("Form Error", "You must have at least one table."))
        .Then(fill("251"))
        .Then(Alert("Form Error", "You can have at most 250 tables."))
        .Then(fill("12"));
    script.Start();
    panel->ChangeTablesClicked();
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(SavedSettings().numberOfTables, 12);
    // Saving the count went through the order list hook, which resized the orders to 12.
    EXPECT_EQ(tables.Count(), 12u);
    EXPECT_TRUE(panel->Changed());
}

TEST_F(ReceiptSettingsPanelTest, PreviewIsAPaidBillOfTheFirstItem)
{
    sales.AddMenu("Food", TCategoryKind::Normal, 0);
    // Soup at 20.0 is the first item of the first menu, so it is the one the preview bills.
    sales.AddItem(0, {20.0, "Soup", {}, "None"});
    users.AddProvisionalUser();
    users.SetSelectedName("Anna");
    types.Add("Card");
    // The clock fixes the time at 12:30:15; the preview prints it as 12:30:00.
    const TFixedClock clock(EncodeDateTime({2024, 3, 7, 12, 30, 15, 0}));
    panel->RedrawPreview();
    // The picture of a bill of one soup with 2.00 gratuity and 40.00 tendered.
    TReceiptLayout layout;
    TPreviewTransInput input;
    input.now = Now();
    input.firstUserName = "Anna";
    // The first payment type is "Cash", even though "Card" was added, because "Cash" still comes
    // first.
    input.firstPaymentType = "Cash";
    // The default header line followed by an empty second line, each ending in CR LF.
    input.receiptHeader = "No Store Name\r\n\r\n";
    // The expected picture is drawn from the same transaction the panel would build, so the
    // comparison checks the panel's inputs, not its drawing code.
    const auto transaction = tables.CurrentTrans(settings.Record(), input);
    const TReceiptContext context{&sales.Categories(), VatSettingsOf(settings.Record())};
    const QImage expected =
        PreviewReceipt(renderers.For(settings.Record().receiptFont.Description()), context, *transaction, &layout);
    // The expected image is converted to the preview's pixel format, so the two compare pixel for
    // pixel.
    EXPECT_EQ(Preview(), expected.convertToFormat(Preview().format()));
    for (const auto& [label, amount] : std::vector<std::pair<std::string, std::string>>{
             {"Tot", "20.00"}, {"Grat", "2.00"}, {"Tend", "40.00"}, {"Chan", "18.00"}, {"Type", "Cash"}}) {
        const int row = layout.RowOf(label);
        ASSERT_GE(row, 0) << label;
        const auto texts = layout.Row(row);
        EXPECT_EQ(texts.back().text, amount) << label;
    }
    EXPECT_EQ(layout.RowOf("Soup"), 4);
    EXPECT_NE(layout.Find(1, "12:30:00"), nullptr) << "the preview's time has no seconds";
}

class PaymentTypesWindowTest : public ::testing::Test {
protected:
    PaymentTypesWindowTest()
    {
        TDataStore::SetCurrent(&store);
        // The callback counts how often "Change" reports a change to the settings.
        panel.Open([this] { ++changes; });
    }
    ~PaymentTypesWindowTest() override { TDataStore::SetCurrent(nullptr); }

    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> texts;
        auto* list = Find<QListWidget>(host.frame.get(), "ptylistbox");
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(host.frame.get(), name); }

    // The script must be started before the click, because the button opens modal dialogs
    // synchronously; Finished shows that every step was used.
    void Run(ModalScript& script, const char* button)
    {
        script.Start();
        QTest::mouseClick(Button(button), Qt::LeftButton);
        EXPECT_TRUE(script.Finished());
    }

    RecordingDialogHost host;
    TRecordingWindows windows;
    TScratchFolder folder;
    TDataStore store{folder.Path() + "program/", folder.Path() + "tmp/"};
    TPaymentTypes types;
    TPaymentTypesPanel panel{types, host.frame.get()};
    int changes = 0;
};

TEST_F(PaymentTypesWindowTest, AddsNamedTypesUpToElevenAndKeepsTheLast)
{
    EXPECT_EQ(windows.secTitle, "Payment Types");
    // The cancel area handed to the shell is the "Don't Change" button.
    EXPECT_EQ(windows.secCancel, Button("ptydontchangebtn"));
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"Cash"});
    // Delete starts disabled while only "Cash" is listed.
    EXPECT_FALSE(Button("ptydelbtn")->isEnabled());

    ModalScript add;
    add.Then(FillName("")).Then(Alert("Form Error", "Please enter a value for field 'name'.")).Then(FillName("Card"));
    Run(add, "ptynewbtn");
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Cash", "Card"}));
    // The new type is selected, which enables Delete.
    EXPECT_EQ(Find<QListWidget>(host.frame.get(), "ptylistbox")->currentRow(), 1);
    EXPECT_TRUE(Button("ptydelbtn")->isEnabled());

    // Nine vouchers on top of Cash and Card make eleven, the limit.
    for (int i = 3; i <= 11; ++i)
        types.Add("Voucher " + std::to_string(i));
    ModalScript full;
    // At the limit the name form never opens; only this alert is shown.
    full.Then(Alert("Unable To Comply", "There can be no more than 11 payment types."));
    Run(full, "ptynewbtn");
    EXPECT_EQ(types.Count(), 11u);

    // Deleting down to the last one, which stays.
    panel.Open([this] { ++changes; });
    // Selecting the last row and deleting ten times removes every type but "Cash", so each delete
    // has to leave a row selected for the next click.
    Find<QListWidget>(host.frame.get(), "ptylistbox")->setCurrentRow(10);
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(Button("ptydelbtn"), Qt::LeftButton);
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"Cash"});
    ModalScript last;
    last.Then(Alert("Unable To Comply", "You must have at least one payment type."));
    Run(last, "ptydelbtn");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"Cash"});
}

// The drawer box follows the selected type and changes only that type.
TEST_F(PaymentTypesWindowTest, OpensDrawerFollowsTheSelectedTypeAndDontChangeReadsItBack)
{
    types.Add("Card");
    panel.Open([this] { ++changes; });
    auto* box = Find<QCheckBox>(host.frame.get(), "ptydrawerbox");
    auto* list = Find<QListWidget>(host.frame.get(), "ptylistbox");
    // With nothing selected the drawer box is disabled.
    EXPECT_FALSE(box->isEnabled());
    list->setCurrentRow(0);
    EXPECT_TRUE(box->isChecked()) << "cash opens the drawer unless the shop says otherwise";
    list->setCurrentRow(1);
    EXPECT_FALSE(box->isChecked());
    box->click();
    list->setCurrentRow(0);
    // "Card" now opens the drawer and "Cash" no longer does.
    box->click();
    EXPECT_TRUE(types.OpensDrawer("Card"));
    EXPECT_FALSE(types.OpensDrawer("Cash"));
    QTest::mouseClick(Button("ptychangebtn"), Qt::LeftButton);
    // Saving here gives "Don't Change" below a file to read back.
    types.SavePaymentTypes();

    // A change not kept: "Don't Change" reads the files back.
    panel.Open([this] { ++changes; });
    list->setCurrentRow(1);
    box->click();
    // "Don't Change" reads the saved file, so the unsaved click on "Card" is undone.
    QTest::mouseClick(Button("ptydontchangebtn"), Qt::LeftButton);
    EXPECT_TRUE(types.OpensDrawer("Card"));
    EXPECT_FALSE(types.OpensDrawer("Cash"));
}

TEST_F(PaymentTypesWindowTest, ChangeMarksTheSettingsAndDontChangeReadsTheFileBack)
{
    types.Add("Card");
    types.SavePaymentTypes();
    types.Add("Cheque");
    // "Change" calls the callback once and closes the window, but writes nothing.
    QTest::mouseClick(Button("ptychangebtn"), Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(windows.secOpen);
    EXPECT_EQ(types.Count(), 3u) << "kept in memory until the receipt settings are saved";

    panel.Open([this] { ++changes; });
    // Reopening starts with no selection.
    EXPECT_EQ(types.Selected(), TPaymentTypes::kNoSelection);
    // "Don't Change" does not call the callback; it reads the file back, which drops "Cheque".
    QTest::mouseClick(Button("ptydontchangebtn"), Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(windows.secOpen);
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Cash", "Card"}));

    // A file of more types than the list holds: reading it back names again those left out.
    for (int i = 3; i <= 11; ++i)
        types.Add("Voucher " + std::to_string(i));
    types.SavePaymentTypes();
    std::string bytes = testing::ReadFileBytes(DynCompat("PAY"));
    bytes[0] = 12; // the count, then a twelfth entry
    const std::string extra = "Room Charge";
    // The entry is appended as its length in the first of four bytes, then the name, then four
    // zero bytes.
    bytes += std::string{char(extra.size()), 0, 0, 0} + extra + std::string(4, '\0');
    testing::WriteFileBytes(DynCompat("PAY"), bytes);
    panel.Open([this] { ++changes; });
    ModalScript reread;
    // The expected notice is built from the count in the file, the name beyond the limit and the
    // file path with ".leftout" appended.
    reread.Then(Alert(kPaymentTypesTitle, LeftOutPaymentTypesNotice(12, {"Room Charge"}, DynCompat("PAY") + ".leftout")));
    Run(reread, "ptydontchangebtn");
    // The list stops at eleven types even though the file claims twelve.
    EXPECT_EQ(ListTexts().size(), 11u);
}

} // namespace
} // namespace zentova
