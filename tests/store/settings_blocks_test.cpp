// The two blocks of the settings file that carry their own length: a printer's options and the
// receipt font, with the font's mapping to a plain description.
#include "store/printer_option_data.h"
#include "store/receipt_font.h"

#include "cfg_bytes.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TCfgBytes;

// Parse takes the second byte as paperSizeControl and needs at least two bytes; the first byte and
// anything past the second play no part in the value, so "\7\1" and the four-byte block both read
// as 1.
TEST(PrinterOptionDataTest, BlocksReadByTheirFirstTwoBytes)
{
    const struct {
        const char* name;
        std::string bytes;
        int paperSizeControl; // -1: the block is refused
    } cases[] = {
        {"program default", std::string("\0\0", 2), 0},
        {"operating system", std::string("\0\1", 2), 1},
        {"the spare byte is ignored", std::string("\7\1", 2), 1},
        {"a longer block of a newer form", std::string("\0\1\5\5", 4), 1},
        {"one byte", std::string("\0", 1), -1},
        {"empty", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paperSizeControl < 0) {
            // Blocks shorter than two bytes, the empty one included, are refused with an exception
            // rather than read as defaults.
            EXPECT_THROW(TPrinterOptionData::Parse(c.bytes), EPrinterOptionError);
            continue;
        }
        const TPrinterOptionData options = TPrinterOptionData::Parse(c.bytes);
        EXPECT_EQ(options.paperSizeControl, c.paperSizeControl);
        // Saved again, the block is the current form.
        EXPECT_EQ(options.Serialise(), TCfgBytes().Byte(0).Byte(c.paperSizeControl).Bytes());
    }
}

// The stored form is 68 bytes: the integer 60, the colour, then a LOGFONTA record of five 4-byte
// integers, eight single bytes and a 32-byte face; 20 + 8 + 32 is the 60 the first field
// announces.
TEST(ReceiptFontTest, TheDefaultIsArialNinePointBold)
{
    const TReceiptFont font;
    std::string face = "Arial";
    // The face field is fixed at 32 bytes, padded with zeros after the name.
    face.resize(32, '\0');
    const std::string expected = TCfgBytes()
                                     .Integer(60)
                                     .Integer(0)                     // black
                                     .Integer(-12)                   // 9 points at 96 pixels per inch
                                     .Integer(0).Integer(0).Integer(0)
                                     .Integer(700)                   // bold
                                     .Byte(0).Byte(0).Byte(0).Byte(1) // default character set
                                     .Byte(0).Byte(0).Byte(0).Byte(0)
                                     .Raw(face)
                                     .Bytes();
    EXPECT_EQ(font.Serialise(), expected);
    // Description turns the stored height -12 back into 9 points (12 * 72 / 96) and keeps the
    // weight 700.
    EXPECT_EQ(font.Description(), (TFontDescription{"Arial", 9, 700}));
}

TEST(ReceiptFontTest, DescriptionsSurviveTheStoredForm)
{
    const TFontDescription cases[] = {
        {"Arial", 9, 700},
        {"Courier New", 12, 400, true, false, false, 0x00112233},
        {"Liberation Serif", 20, 300, false, true, true, 0x00FF0000},
        {"Tiny", 1, 900},
    };
    for (const auto& description : cases) {
        SCOPED_TRACE(description.family);
        // The target starts from a different description, so a Parse that left any field untouched
        // would fail the comparison below.
        TReceiptFont parsed(TFontDescription{"Other", 30, 400});
        ASSERT_TRUE(parsed.Parse(TReceiptFont(description).Serialise()));
        EXPECT_EQ(parsed.Description(), description);
    }
}

TEST(ReceiptFontTest, StoredFieldsAreReadAsAScreenNeedsThem)
{
    // Builds a 68-byte block by hand with all eight single-byte LOGFONTA fields zero, so each case
    // varies only height, weight, colour and face.
    const auto fontWith = [](std::int32_t height, std::int32_t weight, std::uint32_t colour,
                             const std::string& face) {
        std::string name = face;
        name.resize(32, '\0');
        TCfgBytes bytes;
        bytes.Integer(60).Integer(static_cast<std::int32_t>(colour)).Integer(height);
        bytes.Integer(0).Integer(0).Integer(0).Integer(weight).Raw(std::string(8, '\0')).Raw(name);
        TReceiptFont font;
        EXPECT_TRUE(font.Parse(bytes.Bytes()));
        return font.Description();
    };
    // Worked readings: a positive height of 16 is scaled by 72 / 96 to 12 points, a height of 0
    // gives the default 9, a weight of 0 gives 400, the colour 0xFF000008 reads as 0, and a face
    // filling all 32 bytes is read whole.
    const struct {
        const char* name;
        TFontDescription read;
        TFontDescription expected;
    } cases[] = {
        {"positive height is the cell height", fontWith(16, 400, 0, "A"), {"A", 12, 400}},
        {"height 0 takes the default size", fontWith(0, 400, 0, "A"), {"A", 9, 400}},
        {"weight 0 is normal", fontWith(-12, 0, 0, "A"), {"A", 9, 400}},
        {"system colour reads as black", fontWith(-12, 700, 0xFF000008, "A"), {"A", 9, 700}},
        {"face without its terminating zero", fontWith(-12, 700, 0, std::string(32, 'F')),
         {std::string(32, 'F'), 9, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, c.expected);
    }
}

TEST(ReceiptFontTest, AFaceNameLongerThanItsRoomIsCut)
{
    // Construction keeps 31 of the 40 characters, leaving a terminating zero in the 32-byte field,
    // although parsing accepts a face that fills all 32.
    const TReceiptFont font(TFontDescription{std::string(40, 'x'), 9, 400});
    EXPECT_EQ(font.Description().family, std::string(31, 'x'));
}

} // namespace
} // namespace zentova
