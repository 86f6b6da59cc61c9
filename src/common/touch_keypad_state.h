// The typing rules of the touch keypad that asks for a number (passwords, discounts, gratuity,
// amounts tendered, payment confirmation). The keypad widget and its modal call live in common/ui.
#pragma once

#include <optional>
#include <string>

namespace zentova {

// The picture a keypad prompt shows; the names double as prompt titles of the handheld pages.
enum class TKeypadPicture { ManagerPassword = 0, DiscountAmount = 1, Gratuity = 2, AmountTendered = 3, ConfirmCashup = 4 };
const char* KeypadPictureName(TKeypadPicture picture);

enum class TKeypadKey { Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
                        Point, Delete, Yes, No, Percent, Currency };

// Plain outside discount mode; in discount mode the entry's leading symbol tells the mode.
enum class TKeypadMode { Plain, Amount, Percent };

enum class TTouchOutcome { Pending, Ok, Cancel };

struct TTouchKeypadOptions {
    bool percentAllowed = true;
    bool discountMode = false;
    int maxLength = 0;  // characters that may be typed from a keyboard; 0 = no limit
    bool masked = false;
    bool zeroKey = true;
    bool decimalPoint = true;
    TKeypadPicture picture = TKeypadPicture::Gratuity;
    // What the keypad's big caption says in place of the picture's name (a number asked for
    // something else than a payment: "Table Number", "Number Of Shares").
    std::string caption;

    // The prompts the payment and sign-in screens use.
    static TTouchKeypadOptions ManagerPassword();
    static TTouchKeypadOptions DiscountAmount();
    static TTouchKeypadOptions Gratuity();
    static TTouchKeypadOptions AmountTendered();
    static TTouchKeypadOptions ConfirmCashup();
};

// The caption of a key; the currency key shows the given symbol.
std::string KeypadKeyCaption(TKeypadKey key, const std::string& currencySymbol);
// The key with that caption, if any.
std::optional<TKeypadKey> KeypadKeyForCaption(const std::string& caption, const std::string& currencySymbol);

class TTouchKeypadState {
public:
    TTouchKeypadState() = default;
    TTouchKeypadState(const TTouchKeypadOptions& options, const std::string& currencySymbol);

    // A fresh entry: empty, or the currency symbol alone in discount mode.
    void Start(const TTouchKeypadOptions& options, const std::string& currencySymbol);

    const TTouchKeypadOptions& Options() const { return m_options; }
    const std::string& CurrencySymbol() const { return m_currencySymbol; }
    bool IsKeyShown(TKeypadKey key) const;

    // A touch key; false when the keypad does not offer it or the entry is already answered.
    bool Press(TKeypadKey key);
    // A character typed on a keyboard; refused beyond the maximum length, and "-" always (no
    // amount asked here is negative).
    bool Type(char character);

    // The entry as it stands, mode symbol first.
    std::string Text() const { return m_symbol + m_typed; }
    // The entry as shown: every character a "#" when masked.
    std::string DisplayText() const;
    // The entry without its mode symbol.
    const std::string& Typed() const { return m_typed; }
    TKeypadMode Mode() const;
    TTouchOutcome Outcome() const { return m_outcome; }
    // The number entered; 0 when cancelled or empty.
    double Number() const;

private:
    TTouchKeypadOptions m_options;
    std::string m_currencySymbol = "?";
    std::string m_symbol;
    std::string m_typed;
    TTouchOutcome m_outcome = TTouchOutcome::Pending;
};

} // namespace zentova
