// Typing rules of the touch keypad.
#include "common/touch_keypad_state.h"

#include "common/number_text.h"

namespace zentova {

namespace {

const std::string kPercentSymbol = "%";

bool IsDigitKey(TKeypadKey key)
{
    // This relies on Digit0 to Digit9 being declared next to each other and in order.
    return key >= TKeypadKey::Digit0 && key <= TKeypadKey::Digit9;
}

char DigitOf(TKeypadKey key)
{
    // Digit7 is 7 places after Digit0, so it gives '0' + 7 = '7'.
    return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(TKeypadKey::Digit0)));
}

} // namespace

const char* KeypadPictureName(TKeypadPicture picture)
{
    switch (picture) {
    case TKeypadPicture::ManagerPassword: return "Manager Password";
    case TKeypadPicture::DiscountAmount: return "Discount Amount";
    case TKeypadPicture::Gratuity: return "Gratuity";
    case TKeypadPicture::AmountTendered: return "Amount Tendered";
    case TKeypadPicture::ConfirmCashup: return "Confirm Cashup";
    }
    // Reached only for a value outside the declared enumerators.
    return "";
}

TTouchKeypadOptions TTouchKeypadOptions::ManagerPassword()
{
    return {.percentAllowed = true, .discountMode = false, .maxLength = 0, .masked = true, .zeroKey = true,
            .decimalPoint = false, .picture = TKeypadPicture::ManagerPassword};
}

TTouchKeypadOptions TTouchKeypadOptions::DiscountAmount()
{
    return {.percentAllowed = true, .discountMode = true, .maxLength = 0, .masked = false, .zeroKey = true,
            .decimalPoint = true, .picture = TKeypadPicture::DiscountAmount};
}

TTouchKeypadOptions TTouchKeypadOptions::Gratuity()
{
    // The other prompts keep the defaults: percent allowed, no discount mode, no length limit, not
    // masked, zero key and point shown.
    return {.picture = TKeypadPicture::Gratuity};
}

TTouchKeypadOptions TTouchKeypadOptions::AmountTendered()
{
    return {.picture = TKeypadPicture::AmountTendered};
}

TTouchKeypadOptions TTouchKeypadOptions::ConfirmCashup()
{
    return {.picture = TKeypadPicture::ConfirmCashup};
}

std::string KeypadKeyCaption(TKeypadKey key, const std::string& currencySymbol)
{
    if (IsDigitKey(key))
        return std::string(1, DigitOf(key));
    switch (key) {
    case TKeypadKey::Point: return ".";
    case TKeypadKey::Delete: return "<";
    case TKeypadKey::Yes: return "Y";
    case TKeypadKey::No: return "N";
    case TKeypadKey::Percent: return kPercentSymbol;
    case TKeypadKey::Currency: return currencySymbol;
    default: return "";
    }
}

std::optional<TKeypadKey> KeypadKeyForCaption(const std::string& caption, const std::string& currencySymbol)
{
    // The loop tries every key from Digit0 to Currency in declared order, and the first match
    // wins. If the currency symbol equals another caption, such as "Y", the earlier key (Yes) is
    // returned.
    for (int k = static_cast<int>(TKeypadKey::Digit0); k <= static_cast<int>(TKeypadKey::Currency); ++k) {
        const auto key = static_cast<TKeypadKey>(k);
        if (KeypadKeyCaption(key, currencySymbol) == caption)
            return key;
    }
    return std::nullopt;
}

TTouchKeypadState::TTouchKeypadState(const TTouchKeypadOptions& options, const std::string& currencySymbol)
{
    Start(options, currencySymbol);
}

void TTouchKeypadState::Start(const TTouchKeypadOptions& options, const std::string& currencySymbol)
{
    m_options = options;
    m_currencySymbol = currencySymbol;
    // In discount mode the entry starts with the currency symbol, so Mode reports Amount.
    m_symbol = options.discountMode ? currencySymbol : std::string();
    m_typed.clear();
    m_outcome = TTouchOutcome::Pending;
}

bool TTouchKeypadState::IsKeyShown(TKeypadKey key) const
{
    switch (key) {
    case TKeypadKey::Digit0: return m_options.zeroKey;
    case TKeypadKey::Point: return m_options.decimalPoint;
    case TKeypadKey::Percent:
    // The percent and currency keys appear only in discount mode when percent is allowed.
    case TKeypadKey::Currency: return m_options.discountMode && m_options.percentAllowed;
    default: return true;
    }
}

bool TTouchKeypadState::Press(TKeypadKey key)
{
    // An answered entry accepts no more keys, and a hidden key is refused even if it is pressed
    // through a caption lookup.
    if (m_outcome != TTouchOutcome::Pending || !IsKeyShown(key))
        return false;
    if (IsDigitKey(key)) {
        m_typed += DigitOf(key);
        return true;
    }
    switch (key) {
    case TKeypadKey::Point: m_typed += '.'; break;
    // The mode symbol is not part of what is typed, so "<" never removes it.
    case TKeypadKey::Delete:
        if (!m_typed.empty())
            m_typed.pop_back();
        break;
    case TKeypadKey::Yes: m_outcome = TTouchOutcome::Ok; break;
    case TKeypadKey::No: m_outcome = TTouchOutcome::Cancel; break;
    // Switching the symbol keeps the typed part, so "$12" becomes "%12".
    case TKeypadKey::Percent: m_symbol = kPercentSymbol; break;
    case TKeypadKey::Currency: m_symbol = m_currencySymbol; break;
    default: return false;
    }
    return true;
}

bool TTouchKeypadState::Type(char character)
{
    // Every amount asked on the keypad is positive: a "-" from a keyboard would turn a
    // gratuity into a deduction and a discount into a surcharge.
    if (m_outcome != TTouchOutcome::Pending || static_cast<unsigned char>(character) < 0x20 || character == '-')
        return false;
    // The limit counts Text(), mode symbol included. With maxLength 4 and "$", only 3 characters
    // can be typed. Press does not check this limit.
    if (m_options.maxLength > 0 && static_cast<int>(Text().size()) >= m_options.maxLength)
        return false;
    m_typed += character;
    return true;
}

std::string TTouchKeypadState::DisplayText() const
{
    const std::string text = Text();
    // With masking, the mode symbol is shown as '#' too.
    return m_options.masked ? std::string(text.size(), '#') : text;
}

TKeypadMode TTouchKeypadState::Mode() const
{
    if (!m_options.discountMode)
        return TKeypadMode::Plain;
    // In discount mode, any symbol other than "%" counts as Amount.
    return m_symbol == kPercentSymbol ? TKeypadMode::Percent : TKeypadMode::Amount;
}

double TTouchKeypadState::Number() const
{
    if (m_outcome == TTouchOutcome::Cancel)
        return 0;
    // Only the typed part is converted, so "%15" and "$15" give the same number. A pending entry
    // converts as well as an accepted one.
    return StrToDouble(m_typed);
}

} // namespace zentova
