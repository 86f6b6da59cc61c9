// Tolerant number readers and the fixed decimal formats.
#include "common/number_text.h"

#include "common/exception.h"
#include "common/number_locale.h"
#include "common/rounding.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zentova {
namespace {

// Digits a shown number carries at most; further digits of a double are noise of its binary form.
constexpr int kSignificantDigits = 15;

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

[[noreturn]] void ThrowTooLarge(const std::string& digits)
{
    throw EConvertError("'" + digits + "' is too large for a number.");
}

// |x| (finite, not zero) as kSignificantDigits decimal digits d0 d1 ... and the power of ten of d0.
struct TDecimalDigits {
    std::string digits;
    int exponent = 0;
};

TDecimalDigits SignificantDigits(double x)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific,
                                      kSignificantDigits - 1);
    // The text is d.dddddddddddddde+xx.
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t exponentAt = text.find('e');
    TDecimalDigits decimal;
    decimal.digits.assign(1, text[0]);
    decimal.digits.append(text.substr(2, exponentAt - 2));
    std::string_view exponent = text.substr(exponentAt + 1);
    const bool negativeExponent = exponent.front() == '-';
    exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
    if (negativeExponent)
        decimal.exponent = -decimal.exponent;
    return decimal;
}

std::string NonFiniteText(double x)
{
    if (std::isnan(x))
        return "NAN";
    return x < 0 ? "-INF" : "INF";
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The digits of round(|x| * 10^decimals) for a finite x. The rounding starts from the 15-digit
// decimal form and goes half away from zero, so an amount such as 2.675 (held as 2.67499999...)
// becomes 268 cents, and the result does not depend on the floating-point rounding mode.
std::string ScaledDigits(double x, int decimals)
{
    std::string scaled = "0";
    if (x != 0) {
        const TDecimalDigits decimal = SignificantDigits(x);
        const int keep = decimal.exponent + 1 + decimals;
        const int available = static_cast<int>(decimal.digits.size());
        if (keep >= available) {
            scaled = decimal.digits + std::string(static_cast<std::size_t>(keep - available), '0');
        } else if (keep >= 0) {
            scaled = decimal.digits.substr(0, static_cast<std::size_t>(keep));
            if (decimal.digits[static_cast<std::size_t>(keep)] >= '5')
                Increment(scaled);
            if (scaled.empty())
                scaled = "0";
        }
    }
    return scaled;
}

// x with a fixed number of decimals, rounded as ScaledDigits does.
std::string FixedText(double x, int decimals)
{
    if (!std::isfinite(x))
        return NonFiniteText(x);
    std::string scaled = ScaledDigits(x, decimals);
    if (static_cast<int>(scaled.size()) <= decimals)
        scaled.insert(0, static_cast<std::size_t>(decimals + 1) - scaled.size(), '0');
    const bool zero = scaled.find_first_not_of('0') == std::string::npos;
    std::string text = x < 0 && !zero ? "-" : "";
    const std::size_t wholeDigits = scaled.size() - static_cast<std::size_t>(decimals);
    text += scaled.substr(0, wholeDigits);
    if (decimals > 0) {
        text += DecimalSeparator();
        text += scaled.substr(wholeDigits);
    }
    return text;
}

// Shortest text of up to 15 significant digits; an exponent ("1.5E20") only beyond that range.
std::string GeneralText(double x)
{
    if (!std::isfinite(x))
        return NonFiniteText(x);
    if (x == 0)
        return "0";
    TDecimalDigits decimal = SignificantDigits(x);
    decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
    const std::string& digits = decimal.digits;
    const int exponent = decimal.exponent;
    std::string text = x < 0 ? "-" : "";
    if (exponent >= kSignificantDigits || exponent < -5) {
        text += digits[0];
        if (digits.size() > 1) {
            text += DecimalSeparator();
            text += digits.substr(1);
        }
        text += "E" + std::to_string(exponent);
    } else if (exponent >= 0) {
        const std::size_t wholeDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= wholeDigits) {
            text += digits + std::string(wholeDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, wholeDigits);
            text += DecimalSeparator();
            text += digits.substr(wholeDigits);
        }
    } else {
        text += "0";
        text += DecimalSeparator();
        text += std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return text;
}

} // namespace

std::int64_t StrToInteger(const std::string& text)
{
    // Everything before the first "-" goes, and so does every later "-".
    const std::size_t minusAt = text.find('-');
    const std::size_t start = minusAt == std::string::npos ? 0 : minusAt;
    std::string kept;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (IsDigit(text[i]) || i == minusAt)
            kept += text[i];
    }
    if (kept.empty() || kept == "-")
        return 0;
    std::int64_t value = 0;
    const auto result = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    if (result.ec != std::errc())
        ThrowTooLarge(kept);
    return value;
}

double StrToDouble(const std::string& text)
{
    std::string typed = text;
    const char separator = DecimalSeparator();
    if (separator != '.') {
        for (char& character : typed) {
            if (character == separator)
                character = '.';
        }
    }
    const std::size_t minusAt = typed.find('-');
    const std::size_t start = minusAt == std::string::npos ? 0 : minusAt;
    // Only the last point counts; one before the first "-" has gone with everything there.
    const std::size_t pointAt = typed.rfind('.');
    std::string kept;
    for (std::size_t i = start; i < typed.size(); ++i) {
        if (IsDigit(typed[i]) || i == minusAt || i == pointAt)
            kept += typed[i];
    }
    if (kept.empty())
        return 0.0;
    if (kept == "-")
        return -0.0;
    const std::size_t point = kept.find('.');
    if (point != std::string::npos) {
        if (point == 0 || !IsDigit(kept[point - 1]))
            kept.insert(point, "0");
        if (kept.back() == '.')
            kept += '0';
    }
    double value = 0;
    const auto result = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero reads as zero; too large cannot be held.
        const std::string whole = kept.substr(0, kept.find('.'));
        if (whole.find_first_of("123456789") != std::string::npos)
            ThrowTooLarge(kept);
        return kept[0] == '-' ? -0.0 : 0.0;
    }
    if (result.ec != std::errc())
        ThrowTooLarge(kept);
    return value;
}

std::string DoubleToStr(double x)
{
    return FixedText(x, 2);
}

std::int64_t ShownCents(double x)
{
    if (!std::isfinite(x))
        return 0;
    const std::string digits = ScaledDigits(x, 2);
    std::int64_t cents = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), cents).ec != std::errc())
        throw EConvertError("'" + FixedText(x, 2) + "' is too large for an amount of money.");
    return x < 0 ? -cents : cents;
}

double CentsToMoney(std::int64_t cents)
{
    return static_cast<double>(cents) / 100.0;
}

double ShownMoney(double x)
{
    return CentsToMoney(ShownCents(x));
}

std::string FDToStr(double x)
{
    return GeneralText(RoundTo(-5, x));
}

std::string Double5ToStr(double x)
{
    return FDToStr(x);
}

std::string OrdDatToStr(std::int32_t number)
{
    if (number == -1)
        return "CANCELLATION";
    return std::to_string(number >> 8) + "/" + std::to_string(number & 0xFF);
}

} // namespace zentova
