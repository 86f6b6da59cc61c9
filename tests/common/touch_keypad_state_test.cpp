/*
 * Drives TTouchKeypadState, the model of an on-screen number keypad, with touch keys taken from
 * their captions and with keyboard characters through Type. Each case checks the stored text, the
 * shown text (masked for passwords), the amount or percent mode of a discount, the outcome after
 * Yes or No, and the number read. Start reloads an existing state with new options, and
 * TNumberLocaleGuard sets the decimal separator the numbers are read under.
 */
#include "common/number_locale.h"
#include "common/touch_keypad_state.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Passed to every state and caption lookup, so the "$" caption here means the Currency key.
const std::string kCurrency = "$";

// Presses the keys whose captions are the characters of `keys`; returns how many were taken.
int PressAll(TTouchKeypadState& state, const std::string& keys)
{
    int taken = 0;
    for (char caption : keys) {
        // Each character is a one-character caption; one with no key fails the expectation and is
        // skipped.
        const auto key = KeypadKeyForCaption(std::string(1, caption), kCurrency);
        EXPECT_TRUE(key.has_value()) << caption;
        // Press is only called when a key was found, and its bool adds 1 only when the press was
        // taken.
        taken += key && state.Press(*key);
    }
    return taken;
}

// Builds options outside the presets; zeroKey defaults to true, so only the no-zero-key case
// passes it.
TTouchKeypadOptions Options(TKeypadPicture picture, bool discountMode, bool percentAllowed, bool zeroKey = true)
{
    TTouchKeypadOptions options;
    options.picture = picture;
    options.discountMode = discountMode;
    options.percentAllowed = percentAllowed;
    options.zeroKey = zeroKey;
    return options;
}

TEST(TouchKeypadStateTest, KeySequences)
{
    const TNumberLocaleGuard locale(',');  // a "." key press still reads as the decimal point
    // Traces: "%5$<<<Y" switches to percent, takes 5, switches to amount, and the three deletes
    // stop at the mode symbol, leaving "$" and 0. "1.2.5" reads as 12.5, so only the last point
    // counts. "5Y6N" ignores every key after Yes. A cancel reads 0 though its text is "99", and a
    // pending entry already reads 7.
    const struct {
        const char* name;
        TTouchKeypadOptions options;
        std::string keys;
        std::string text;
        std::string shown;
        TKeypadMode mode;
        TTouchOutcome outcome;
        double number;
    } cases[] = {
        {"gratuity", TTouchKeypadOptions::Gratuity(), "12.5Y", "12.5", "12.5", TKeypadMode::Plain, TTouchOutcome::Ok, 12.5},
        {"delete", TTouchKeypadOptions::AmountTendered(), "12<3Y", "13", "13", TKeypadMode::Plain, TTouchOutcome::Ok, 13},
        {"delete on empty", TTouchKeypadOptions::AmountTendered(), "<<5Y", "5", "5", TKeypadMode::Plain, TTouchOutcome::Ok, 5},
        {"cancel", TTouchKeypadOptions::ConfirmCashup(), "99N", "99", "99", TKeypadMode::Plain, TTouchOutcome::Cancel, 0},
        {"empty", TTouchKeypadOptions::Gratuity(), "Y", "", "", TKeypadMode::Plain, TTouchOutcome::Ok, 0},
        {"pending", TTouchKeypadOptions::Gratuity(), "7", "7", "7", TKeypadMode::Plain, TTouchOutcome::Pending, 7},
        {"keys after the answer", TTouchKeypadOptions::Gratuity(), "5Y6N", "5", "5", TKeypadMode::Plain, TTouchOutcome::Ok, 5},
        {"password: masked, no point", TTouchKeypadOptions::ManagerPassword(), "9.586Y", "9586", "####",
         TKeypadMode::Plain, TTouchOutcome::Ok, 9586},
        {"discount starts as an amount", TTouchKeypadOptions::DiscountAmount(), "5Y", "$5", "$5", TKeypadMode::Amount,
         TTouchOutcome::Ok, 5},
        {"discount in percent", TTouchKeypadOptions::DiscountAmount(), "10%Y", "%10", "%10", TKeypadMode::Percent,
         TTouchOutcome::Ok, 10},
        {"the mode symbol survives delete", TTouchKeypadOptions::DiscountAmount(), "%5$<<<Y", "$", "$",
         TKeypadMode::Amount, TTouchOutcome::Ok, 0},
        {"no percent allowed", Options(TKeypadPicture::DiscountAmount, true, false), "%5$Y", "$5", "$5",
         TKeypadMode::Amount, TTouchOutcome::Ok, 5},
        {"mode keys only in discount mode", TTouchKeypadOptions::Gratuity(), "%4$Y", "4", "4", TKeypadMode::Plain,
         TTouchOutcome::Ok, 4},
        {"no zero key", Options(TKeypadPicture::Gratuity, false, true, false), "101Y", "11", "11", TKeypadMode::Plain,
         TTouchOutcome::Ok, 11},
        {"two points read as the last", TTouchKeypadOptions::Gratuity(), "1.2.5Y", "1.2.5", "1.2.5", TKeypadMode::Plain,
         TTouchOutcome::Ok, 12.5},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh state per case, so no text or mode carries over from the one before.
        TTouchKeypadState state(test.options, kCurrency);
        PressAll(state, test.keys);
        EXPECT_EQ(state.Text(), test.text);
        EXPECT_EQ(state.DisplayText(), test.shown);
        EXPECT_EQ(state.Mode(), test.mode);
        EXPECT_EQ(state.Outcome(), test.outcome);
        EXPECT_DOUBLE_EQ(state.Number(), test.number);
    }
}

TEST(TouchKeypadStateTest, MaximumLengthLimitsOnlyTheKeyboard)
{
    TTouchKeypadOptions options = TTouchKeypadOptions::Gratuity();
    // The limit of three counts characters typed through Type.
    options.maxLength = 3;
    TTouchKeypadState state(options, kCurrency);
    for (char c : std::string("12345"))
        state.Type(c);
    EXPECT_EQ(state.Text(), "123");
    EXPECT_EQ(PressAll(state, "4"), 1);  // touch keys are not limited
    EXPECT_EQ(state.Text(), "1234");

    options = TTouchKeypadOptions::DiscountAmount();
    options.maxLength = 3;  // the mode symbol takes a place too
    // Start reuses the object with new options; the discount text begins with "$", so only two
    // typed digits fit in three places.
    state.Start(options, kCurrency);
    for (char c : std::string("123"))
        state.Type(c);
    EXPECT_EQ(state.Text(), "$12");

    // With "." as the decimal separator, "R 1,234.50" still reads as 1234.5 once Yes is pressed.
    const TNumberLocaleGuard locale('.');
    state.Start(TTouchKeypadOptions::Gratuity(), kCurrency);  // 0: no limit; typed text is read tolerantly
    for (char c : std::string("R 1,234.50"))
        state.Type(c);
    state.Press(TKeypadKey::Yes);
    EXPECT_DOUBLE_EQ(state.Number(), 1234.5);
}

TEST(TouchKeypadStateTest, AKeyboardMinusNeverMakesAnAmountNegative)
{
    const struct {
        const char* name;
        TTouchKeypadOptions options;
        std::string typed;
        std::string text;
        double number;
    } cases[] = {
        {"gratuity", TTouchKeypadOptions::Gratuity(), "-5", "5", 5},
        {"tendered after the digits", TTouchKeypadOptions::AmountTendered(), "20-", "20", 20},
        {"discount amount", TTouchKeypadOptions::DiscountAmount(), "-10", "$10", 10},
        {"confirmation", TTouchKeypadOptions::ConfirmCashup(), "--", "", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TTouchKeypadState state(test.options, kCurrency);
        // Type refuses each "-" and takes every other character in these cases.
        for (char c : test.typed)
            EXPECT_EQ(state.Type(c), c != '-') << c;
        EXPECT_EQ(state.Text(), test.text);
        state.Press(TKeypadKey::Yes);
        EXPECT_DOUBLE_EQ(state.Number(), test.number);
    }
    // In percent mode too: -10 % would be a surcharge.
    TTouchKeypadState percent(TTouchKeypadOptions::DiscountAmount(), kCurrency);
    // The Percent key switches the discount to percent before the minus is typed.
    percent.Press(TKeypadKey::Percent);
    for (char c : std::string("-10"))
        percent.Type(c);
    percent.Press(TKeypadKey::Yes);
    EXPECT_EQ(percent.Mode(), TKeypadMode::Percent);
    // The mode stays percent and the typed minus is dropped, giving 10.
    EXPECT_DOUBLE_EQ(percent.Number(), 10);
}

TEST(TouchKeypadStateTest, KeysOfferedAndPictureNames)
{
    // The password keypad hides the point and percent keys but shows the digits.
    const TTouchKeypadState password(TTouchKeypadOptions::ManagerPassword(), kCurrency);
    EXPECT_FALSE(password.IsKeyShown(TKeypadKey::Point));
    EXPECT_TRUE(password.IsKeyShown(TKeypadKey::Digit0));
    EXPECT_FALSE(password.IsKeyShown(TKeypadKey::Percent));
    const TTouchKeypadState discount(TTouchKeypadOptions::DiscountAmount(), kCurrency);
    EXPECT_TRUE(discount.IsKeyShown(TKeypadKey::Percent));
    EXPECT_TRUE(discount.IsKeyShown(TKeypadKey::Currency));

    const std::pair<TKeypadPicture, const char*> names[] = {
        {TKeypadPicture::ManagerPassword, "Manager Password"}, {TKeypadPicture::DiscountAmount, "Discount Amount"},
        {TKeypadPicture::Gratuity, "Gratuity"},                {TKeypadPicture::AmountTendered, "Amount Tendered"},
        {TKeypadPicture::ConfirmCashup, "Confirm Cashup"},
    };
    for (const auto& [picture, name] : names)
        EXPECT_STREQ(KeypadPictureName(picture), name);
    // The Currency key's caption is whatever symbol is passed, here "R".
    EXPECT_EQ(KeypadKeyCaption(TKeypadKey::Currency, "R"), "R");
    // A caption with no key gives an empty optional.
    EXPECT_FALSE(KeypadKeyForCaption("x", kCurrency).has_value());
}

} // namespace
} // namespace zentova
