// One printed receipt compared with its picture, pixel for pixel. Set ZENTOVA_UPDATE_GOLDEN=1 to
// write the picture anew after a deliberate change of the layout.
#include "receipt_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace zentova {
namespace {

using namespace zentova::testing;

// The golden test uses both gtest's fixture and the shared receipt fixture, so Render and picture
// are at hand.
class ReceiptGoldenTest : public ::testing::Test, public TReceiptFixture {};

TEST_F(ReceiptGoldenTest, PrintedReceiptMatchesItsPicture)
{
    // Two Burgers, Cheese under the first, Chips and a 10 % discount, with payment fields set, so
    // every part of the receipt appears in the picture.
    transrec transaction = TestTransaction({Line(kFood, kBurger), Line(kSauces, kCheese), Line(kFood, kChips),
                                            Line(kFood, kBurger), Line(kDiscountCategory, 0, -10)});
    transaction.number = 41;
    transaction.gratuity = 5;
    transaction.tendered = 200;
    transaction.paymentType = "Card";
    Render(transaction, TReceiptOptions::PrintedReceipt());
    // Both pictures are converted to RGB32, so the comparison covers only pixels and never differs
    // by image format alone.
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);

    const std::string path = std::string(ZENTOVA_TEST_DATA_DIR) + "/printed_receipt.png";
    // With the variable set, the run writes the picture and skips instead of comparing.
    if (qEnvironmentVariableIsSet("ZENTOVA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(actual.save(QString::fromStdString(path)));
        GTEST_SKIP() << "wrote " << path;
    }
    const QImage expected = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << path;
    // On a mismatch this run's picture is saved in the temp folder, so it can be inspected next to
    // the stored one.
    if (actual != expected) {
        const std::string saved = (std::filesystem::temp_directory_path() / "printed_receipt_actual.png").string();
        actual.save(QString::fromStdString(saved));
        FAIL() << "the receipt differs from " << path << "; this run's picture is " << saved;
    }
}

} // namespace
} // namespace zentova
