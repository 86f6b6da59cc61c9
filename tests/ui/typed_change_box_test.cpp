#include "common/exception.h"
#include "common/ui/typed_change_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zentova {
namespace {

// A settings-like screen: a VAT rate box that saves when left changed, and a box to move to.
class TypedChangeBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&screen);
        rate = new QLineEdit("14", &screen);
        rate->setObjectName("cfgvatbox");
        other = new QLineEdit(&screen);
        notes = new QPlainTextEdit(&screen);
        layout->addWidget(rate);
        layout->addWidget(other);
        layout->addWidget(notes);
        TTypedChangeBox::Attach(rate, [this] { saved.push_back(rate->text().toStdString()); });
        TTypedChangeBox::Attach(notes, [this] { saved.push_back(notes->toPlainText().toStdString()); });
        screen.show();
        screen.activateWindow();
        QApplication::processEvents();
    }

    void Visit(QWidget* box, const char* typed)
    {
        box->setFocus();
        if (typed)
            QTest::keyClicks(box, typed);
        other->setFocus();
        QApplication::processEvents();
    }

    std::vector<std::string> saved;  // outlives the screen, whose boxes may still save on closing
    QWidget screen;
    QLineEdit* rate = nullptr;
    QLineEdit* other = nullptr;
    QPlainTextEdit* notes = nullptr;
};

TEST_F(TypedChangeBoxTest, LeavingSavesOnlyWhatWasTyped)
{
    Visit(rate, nullptr);  // focus in and out
    rate->setText("15");   // the program fills the box
    Visit(rate, nullptr);
    EXPECT_TRUE(saved.empty());

    Visit(rate, "6");
    EXPECT_EQ(saved, std::vector<std::string>{"156"});
    EXPECT_EQ(TTypedChangeBox::Of(rate)->State(), TTypedChangeState::Changed);

    Visit(rate, nullptr);  // a new visit starts idle again
    EXPECT_EQ(saved.size(), 1u);

    Visit(notes, "x");
    EXPECT_EQ(saved.back(), "x");
}

TEST_F(TypedChangeBoxTest, SetBoxValAppliesAsIfTyped)
{
    SetBoxVal(rate, "15.5");
    EXPECT_EQ(rate->text(), "15.5");
    EXPECT_EQ(saved, std::vector<std::string>{"15.5"});
    EXPECT_THROW(SetBoxVal(other, "1"), ERangeError);
}

} // namespace
} // namespace zentova
