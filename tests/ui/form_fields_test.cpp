// Form fields over a document and the field grid of an order's lines, through their real
// editors: clicks, typing, the drop-down list, the month calendar and what the fields paint.
#include "common/exception.h"
#include "stock/compound_text.h"
#include "stock/ui/form_edit.h"
#include "stock/ui/form_grid.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zentova {
namespace {

// A document page with one field on it and a button to move the focus to.
class FormEditTest : public ::testing::Test {
protected:
    // The page is shown and activated, and pending events are processed, so that clicks and focus
    // changes reach the field as they would in use. Tag 3 lets tests check that editors report the
    // field's tag.
    void SetUp() override
    {
        page.resize(400, 300);
        elsewhere = new QPushButton("elsewhere", &page);
        // The button sits at the page's lower right, away from the field, so giving it the focus
        // is what closes an open editor.
        elsewhere->setGeometry(300, 250, 90, 30);
        field = new TFormEdit(&page);
        field->setGeometry(20, 20, 128, 24);
        field->SetTag(3);
        // Each handler only records, so tests can count changes, clicks and closings and see which
        // object sent them.
        field->OnEditChanged = [this](QObject* sender) { changes.push_back(sender); };
        field->OnMouseClick = [this](QObject*) { ++clicks; };
        field->OnClosedUp = [this](QObject*) { ++closedUps; };
        page.show();
        page.activateWindow();
        QApplication::processEvents();
    }

    void ClickField()
    {
        // The click at (10, 10) lies inside the 128 by 24 field. Events are processed afterwards
        // so that an editor opened by the click exists before the test looks for it.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
    }

    void FocusElsewhere()
    {
        elsewhere->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    // The pixels of the field as painted now.
    QImage Painted() { return field->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Text pixels of a colour, antialiased edges included.
    static int RedPixels(const QImage& image) { return Count(image, [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }); }
    // Dark means all three channels are below 100, so the field's plain text counts and red text
    // does not.
    static int DarkPixels(const QImage& image) { return Count(image, [](QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; }); }

    // Each matching pixel adds 1 because the bool converts to 0 or 1.
    static int Count(const QImage& image, bool (*matches)(QColor))
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += matches(image.pixelColor(x, y));
        return count;
    }

    QWidget page;
    QPushButton* elsewhere = nullptr;
    TFormEdit* field = nullptr;
    std::vector<QObject*> changes;
    int clicks = 0;
    int closedUps = 0;
};

TEST_F(FormEditTest, ChoiceWithoutEntryShowsClickToSelectAndChoosingNothingKeepsIt)
{
    field->SetItemList({"Flour", "Sugar", "Salt"});
    // A list with no entry chosen shows kClickToSelect, and its pointing-hand cursor marks the
    // field as clickable.
    EXPECT_EQ(field->ShownText(), kClickToSelect);
    EXPECT_EQ(field->cursor().shape(), Qt::PointingHandCursor);

    ClickField();
    QComboBox* list = field->ListEditor();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(field->State(), TFormEditState::Editing);
    // The list editor lies 2 px inside the field on every side, so the field's frame stays visible
    // around it.
    EXPECT_EQ(list->geometry(), field->geometry().adjusted(2, 2, -2, -2));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(FormTag(list), 3);
    EXPECT_EQ(FormEditOf(list), field);
    EXPECT_EQ(clicks, 1);

    // Closing the pop-up with nothing chosen still reports one change from the list. The editor
    // then goes away, and the field keeps kClickToSelect as both its text and what it shows.
    list->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(field->ItemIndex(), -1);
    EXPECT_EQ(field->Text(), kClickToSelect);
    EXPECT_EQ(field->ShownText(), kClickToSelect);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], list);
    EXPECT_EQ(field->State(), TFormEditState::Normal);
    EXPECT_EQ(field->ListEditor(), nullptr);

    // An empty text with an entry chosen shows that entry; choosing in the list takes it.
    field->SetText("");
    // With an empty text, the chosen entry is what shows: index 2 of Flour, Sugar, Salt is Salt.
    // The list then opens on that entry.
    field->SetItemIndex(2);
    EXPECT_EQ(field->ShownText(), "Salt");
    ClickField();
    ASSERT_NE(field->ListEditor(), nullptr);
    EXPECT_EQ(field->ListEditor()->currentIndex(), 2);
    field->ListEditor()->setCurrentIndex(1);
    field->ListEditor()->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(field->ItemIndex(), 1);
    EXPECT_EQ(field->Text(), "Sugar");
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(FormEditTest, MemoKeepsAtMostMaxLines)
{
    field->SetMultiLine(true);
    // Turning on multiple lines gives a limit of 3 lines, and a click opens a memo editor instead
    // of a line editor.
    ASSERT_EQ(field->MaxLines(), 3);
    ClickField();
    QPlainTextEdit* memo = field->MemoEditor();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(field->LineEditor(), nullptr);
    QTest::keyClicks(memo, "first");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "second");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "third");
    // The field's text joins lines with CR LF, while the memo itself holds plain LF.
    EXPECT_EQ(field->Text(), "first\r\nsecond\r\nthird");
    // The fourth line goes as soon as it is begun, and what is typed after stays on the third.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), "first\nsecond\nthird");
    EXPECT_EQ(field->Text(), "first\r\nsecond\r\nthird");
    QTest::keyClicks(memo, "!");
    EXPECT_EQ(field->Text(), "first\r\nsecond\r\nthird!");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), memo);

    // A paste of many lines keeps the first three.
    memo->selectAll();
    // Replacing everything with five lines keeps a, b and c only.
    memo->insertPlainText("a\nb\nc\nd\ne");
    EXPECT_EQ(field->Text(), "a\r\nb\r\nc");

    FocusElsewhere();
    EXPECT_EQ(field->MemoEditor(), nullptr);
    EXPECT_EQ(field->State(), TFormEditState::Normal);
    EXPECT_EQ(field->Text(), "a\r\nb\r\nc");
}

TEST_F(FormEditTest, TextEditorReportsEveryChangeAndClosesWhenLeft)
{
    field->SetText("30 days");
    std::vector<int> keys;
    // Key presses reach OnKeyDown with the editor as sender, and FormTag of that editor gives the
    // field's tag, 3.
    field->OnKeyDown = [&](QObject* sender, QKeyEvent* event) {
        EXPECT_EQ(FormTag(sender), 3);
        keys.push_back(event->key());
    };
    ClickField();
    QLineEdit* editor = field->LineEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), "30 days");
    // Like the list editor, the line editor lies 2 px inside the field on every side.
    EXPECT_EQ(editor->geometry(), field->geometry().adjusted(2, 2, -2, -2));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "!");
    EXPECT_EQ(field->Text(), "30 days!");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], editor);
    // Shift is not recorded because keyClicks sends the exclamation mark as a single key.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_End, Qt::Key_Exclam}));

    // The program's own text goes into the open editor without counting as typing.
    field->SetText("60 days");
    EXPECT_EQ(editor->text(), "60 days");
    EXPECT_EQ(changes.size(), 1u);

    FocusElsewhere();
    EXPECT_EQ(field->LineEditor(), nullptr);
    EXPECT_EQ(field->State(), TFormEditState::Normal);
    EXPECT_EQ(field->Text(), "60 days");
}

TEST_F(FormEditTest, FieldThatCannotBeEditedOnlyTakesTheFocusAway)
{
    field->SetText("360.00");
    // Once the field is not editable, its cursor becomes a plain arrow.
    field->SetEditable(false);
    EXPECT_EQ(field->cursor().shape(), Qt::ArrowCursor);
    elsewhere->setFocus();
    ClickField();
    // The click still takes the focus from the button and counts as a click, but opens no editor.
    EXPECT_FALSE(elsewhere->hasFocus());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->State(), TFormEditState::Normal);
    EXPECT_EQ(field->LineEditor(), nullptr);
    EXPECT_EQ(field->ListEditor(), nullptr);
}

TEST_F(FormEditTest, DateFieldOpensTheCalendarAndAnythingElseATextEditor)
{
    const QDate day(2026, 3, 7);
    field->SetAutoDate(true);
    field->SetText(TFormEdit::DateText(day));
    ASSERT_TRUE(field->TextIsDate());
    EXPECT_EQ(field->cursor().shape(), Qt::PointingHandCursor);

    ClickField();
    QWidget* popup = field->CalendarPopup();
    ASSERT_NE(popup, nullptr);
    // The pop-up opens directly under the field: x 20, y 20 + 24 = 44. The calendar fills it
    // inside a 1 px border, 178 - 2 = 176 by 155 - 2 = 153.
    EXPECT_EQ(popup->geometry(), QRect(20, 44, 178, 155));
    ASSERT_NE(field->Calendar(), nullptr);
    EXPECT_EQ(field->Calendar()->geometry(), QRect(1, 1, 176, 153));
    EXPECT_EQ(field->Calendar()->selectedDate(), day);
    // The focus goes to a holder rather than to the calendar itself.
    EXPECT_TRUE(field->CalendarFocusHolder()->hasFocus());
    EXPECT_EQ(clicks, 1);

    // A day clicked: the focus visits the calendar and comes back to the holder; the pop-up stays.
    field->Calendar()->setFocus(Qt::MouseFocusReason);
    field->Calendar()->setSelectedDate(QDate(2026, 3, 21));
    emit field->Calendar()->clicked(QDate(2026, 3, 21));
    QApplication::processEvents();
    EXPECT_EQ(field->Text(), TFormEdit::DateText(QDate(2026, 3, 21)));
    ASSERT_NE(field->CalendarPopup(), nullptr);
    EXPECT_TRUE(field->CalendarFocusHolder()->hasFocus());
    EXPECT_EQ(closedUps, 0);

    // Clicking the field again closes it with the calendar's date and no further click event.
    ClickField();
    QApplication::processEvents();
    EXPECT_EQ(field->CalendarPopup(), nullptr);
    EXPECT_EQ(field->State(), TFormEditState::Normal);
    EXPECT_EQ(closedUps, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->Text(), TFormEdit::DateText(QDate(2026, 3, 21)));

    // Typed over with a non-date through another path: a click gives a text editor.
    field->SetText("next Tuesday");
    EXPECT_FALSE(field->TextIsDate());
    // A text that does not read as a date gives the text cursor, and a click then opens a line
    // editor with that text.
    EXPECT_EQ(field->cursor().shape(), Qt::IBeamCursor);
    ClickField();
    EXPECT_EQ(field->CalendarPopup(), nullptr);
    ASSERT_NE(field->LineEditor(), nullptr);
    EXPECT_EQ(field->LineEditor()->text(), "next Tuesday");
}

TEST_F(FormEditTest, DateTextsReadBackInTheLocalesShortForm)
{
    // The default locale is saved and restored at the end, so later tests do not run under German.
    const QLocale saved;
    for (const QLocale::Language language : {QLocale::English, QLocale::German}) {
        QLocale::setDefault(QLocale(language, language == QLocale::English ? QLocale::UnitedStates : QLocale::Germany));
        // Each day's text must read back as the same day under both US English and German short
        // date forms. Empty and non-date texts read back as an invalid date.
        for (const QDate day : {QDate(2026, 12, 13), QDate(2031, 1, 2), QDate(1999, 6, 30)}) {
            const std::string text = TFormEdit::DateText(day);
            EXPECT_EQ(TFormEdit::ReadDate(text), day) << text;
        }
        EXPECT_FALSE(TFormEdit::ReadDate("").isValid());
        EXPECT_FALSE(TFormEdit::ReadDate("30 days").isValid());
    }
    QLocale::setDefault(saved);
}

TEST_F(FormEditTest, DiscrepancyIsRedOnlyWhileTheTextDiffers)
{
    field->SetText("3");
    field->SetCorrectText("3");
    // With discrepancies displayed and the text equal to the correct text, the text paints dark
    // with no red.
    field->SetDisplayDescrep(true);
    const QImage same = Painted();
    EXPECT_EQ(RedPixels(same), 0);
    EXPECT_GT(DarkPixels(same), 0);

    // Once the text differs from the correct text, all of it paints red, so no dark pixel is left.
    // Turning the display off removes the red again.
    field->SetText("2");
    const QImage changed = Painted();
    EXPECT_GT(RedPixels(changed), 0);
    EXPECT_EQ(DarkPixels(changed), 0);

    field->SetDisplayDescrep(false);
    EXPECT_EQ(RedPixels(Painted()), 0);
}

TEST_F(FormEditTest, FrameShowsWhetherTheFieldUnderThePointerCanBeEdited)
{
    field->SetColor(QColor(0, 255, 0));
    // In the normal state the corner pixel shows the field's own colour, so no frame is drawn.
    EXPECT_EQ(Painted().pixelColor(0, 0), QColor(0, 255, 0));
    // The pointer entering makes the field hot, leaving makes it normal again.
    QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(field->State(), TFormEditState::Hot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(field->State(), TFormEditState::Normal);
    field->SetState(TFormEditState::Hot);
    // A hot, editable field draws kFormEditFrameColour in its outermost pixel ring while its fill
    // starts at (1, 1). A hot field that cannot be edited draws that ring light grey instead.
    EXPECT_EQ(Painted().pixelColor(0, 0), kFormEditFrameColour);
    EXPECT_EQ(Painted().pixelColor(1, 1), QColor(0, 255, 0));
    field->SetEditable(false);
    EXPECT_EQ(Painted().pixelColor(0, 0), QColor(Qt::lightGray));
    field->SetState(TFormEditState::Normal);
    EXPECT_EQ(Painted().pixelColor(0, 0), QColor(0, 255, 0));
}

TEST(FormGridTest, FieldsLieRowByRowOverTheCellsAndOutsideRaises)
{
    QWidget page;
    page.resize(900, 400);
    // Each inner vector is one column whose entry 0 is the heading, so the five columns of four
    // entries give three rows of fields.
    TFormCells cells(5);
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 4; ++row)
            cells[static_cast<std::size_t>(column)].push_back(
                row == 0 ? "heading " + std::to_string(column) : std::to_string(column) + "," + std::to_string(row));
    // A compound text in a cell turns that field into a choice over its entries.
    cells[0][2] = TStringsToCDT({"Flour", "Sugar"});
    std::vector<std::pair<int, int>> asked;
    std::vector<QObject*> changed;
    auto grid = std::make_unique<tacutor>(
        cells,
        [&](int column, int row) {
            asked.emplace_back(column, row);
            TFormCellSetup setup;
            // The callback decides per cell: column 2 is not editable, every field gets the same
            // change handler, and each choice starts on entry 1.
            setup.editable = column != 2;
            setup.changeHandler = [&changed](QObject* sender) { changed.push_back(sender); };
            setup.itemIndex = 1;
            return setup;
        },
        &page, 266, 218, 128);

    EXPECT_EQ(grid->Columns(), 5);
    EXPECT_EQ(grid->Rows(), 3);
    ASSERT_EQ(asked.size(), 15u);
    // The callback is asked once per field, row by row across the columns, with the row index into
    // cells, so heading row 0 is never asked. 5 columns by 3 rows make 15 calls, from (0, 1) to
    // (4, 3).
    EXPECT_EQ(asked.front(), std::make_pair(0, 1));
    EXPECT_EQ(asked[1], std::make_pair(1, 1));
    EXPECT_EQ(asked.back(), std::make_pair(4, 3));

    // GetFormEdit and Locate use the field's grid row, one less than its cells row, so grid row 2
    // holds cells row 3.
    TFormEdit* last = grid->GetFormEdit(4, 2);
    EXPECT_EQ(last->Text(), "4,3");
    // Columns step by the width plus 1 px, 129, from left 218. Rows step by 24 + 1 = 25 from top
    // 266, with the heading's row kept, so grid row 2 lies at 266 + 25 * 3.
    EXPECT_EQ(last->geometry(), QRect(218 + 129 * 4, 266 + 25 * 3, 128, 24));
    // The tag is the field's column, its correct text starts as its own text, and its colour is
    // white.
    EXPECT_EQ(last->Tag(), 4);
    EXPECT_EQ(last->CorrectText(), "4,3");
    EXPECT_EQ(last->Color(), QColor(Qt::white));
    EXPECT_EQ(grid->Locate(last), std::make_pair(4, 2));
    EXPECT_FALSE(grid->GetFormEdit(2, 0)->Editable());
    EXPECT_TRUE(grid->GetFormEdit(1, 0)->Editable());

    // A compound cell is a choice with the entry the callback chose.
    TFormEdit* choice = grid->GetFormEdit(0, 1);
    EXPECT_EQ(choice->GetItemList(), (std::vector<std::string>{"Flour", "Sugar"}));
    EXPECT_EQ(choice->ItemIndex(), 1);
    EXPECT_EQ(choice->ShownText(), "Sugar");
    // A cell without a compound text gets no item list.
    EXPECT_EQ(grid->GetFormEdit(0, 0)->GetItemList().size(), 0u);

    // The callback's change handler is the field's.
    page.show();
    page.activateWindow();
    QApplication::processEvents();
    TFormEdit* quantity = grid->GetFormEdit(1, 2);
    QTest::mouseClick(quantity, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(quantity->LineEditor(), nullptr);
    QTest::keyClicks(quantity->LineEditor(), "5");
    ASSERT_EQ(changed.size(), 1u);
    // The change comes from the editor, yet Locate and FormTag still resolve it to the field's
    // column and row.
    EXPECT_EQ(grid->Locate(changed[0]), std::make_pair(1, 2));
    EXPECT_EQ(FormTag(changed[0]), 1);

    struct TOutside {
        int column;
        int row;
        const char* message;
    };
    // Rows run 0 to 2 and columns 0 to 4. A column or row outside these ranges, negative included,
    // throws an Exception whose message names both values.
    for (const TOutside& outside : {TOutside{0, 3, "failed to obtain formedit with x=0 and y=3"},
                                    TOutside{5, 0, "failed to obtain formedit with x=5 and y=0"},
                                    TOutside{-1, 1, "failed to obtain formedit with x=-1 and y=1"}}) {
        try {
            grid->GetFormEdit(outside.column, outside.row);
            ADD_FAILURE() << "no error for " << outside.column << "," << outside.row;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), outside.message);
        }
    }

    // The grid frees its fields.
    QPointer<TFormEdit> watched = last;
    // Destroying the grid deletes its fields, which a QPointer going null and an empty child list
    // on the page both show.
    grid.reset();
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(page.findChildren<TFormEdit*>().isEmpty());
}

TEST(FormGridTest, ChangeHandlerMayRebuildTheGrid)
{
    // The order window rebuilds its grid from a change; the field and editor that reported the
    // change go away meanwhile.
    QWidget page;
    page.resize(600, 200);
    page.show();
    page.activateWindow();
    TFormCells cells{{"Item", "Flour"}, {"Quantity", "1"}};
    std::unique_ptr<tacutor> grid;
    TFormCellCallback callback = [&](int, int) {
        TFormCellSetup setup;
        // The handler writes the field's text back to cells and replaces the grid. The old grid,
        // with the field and editor that sent the change, is destroyed while that change is still
        // being reported.
        setup.changeHandler = [&](QObject* sender) {
            cells[1][1] = FormEditOf(sender)->Text();
            grid = std::make_unique<tacutor>(cells, callback, &page, 0, 0, 128);
        };
        return setup;
    };
    grid = std::make_unique<tacutor>(cells, callback, &page, 0, 0, 128);
    TFormEdit* quantity = grid->GetFormEdit(1, 0);
    QTest::mouseClick(quantity, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(quantity->LineEditor(), nullptr);
    // The line editor opens with the cursor after "1", so typing "2" gives "12". That text reaches
    // the rebuilt grid through cells.
    QTest::keyClicks(quantity->LineEditor(), "2");
    QApplication::processEvents();
    EXPECT_EQ(grid->GetFormEdit(1, 0)->Text(), "12");
    // Only the new grid's two fields remain on the page after the rebuild.
    EXPECT_EQ(page.findChildren<TFormEdit*>().size(), 2);
}

} // namespace
} // namespace zentova
