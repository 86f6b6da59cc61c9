// Range checks of settings values.
#include "store/setting_ranges.h"

#include "common/number_text.h"

namespace zentova {

std::optional<std::string> CheckVatRate(double ratePercent)
{
    // Only a negative rate is refused; 0 and any positive rate pass.
    if (ratePercent < 0)
        return std::string(kNegativeVatRate);
    return std::nullopt;
}

std::vector<std::string> ClampSettingRanges(TSettingsRecord& record)
{
    std::vector<std::string> messages;
    const int rounding = static_cast<int>(record.rounding);
    // Only values above the last known choice are replaced; the message quotes the stored number
    // taken before the reset.
    if (rounding > static_cast<int>(TRounding::Nearest100Cents)) {
        record.rounding = TRounding::DontRound;
        messages.push_back("The settings file holds the rounding choice " + std::to_string(rounding) +
                           ", which is none of \"Don't Round\", \"Nearest 10 Cents\" and \"Nearest 100 Cents\". "
                           "Totals are not rounded until \"Round To\" is chosen again on the receipt settings "
                           "screen.");
    }
    if (record.vatRate < 0) {
        // The message is built before the rate is set to 0, so it quotes the value found in the
        // file.
        messages.push_back("The settings file holds the VAT rate " + FDToStr(record.vatRate) +
                           " %, which cannot be negative. The rate is 0 until it is typed again on the VAT screen.");
        record.vatRate = 0;
    }
    // Empty when every value was already in range.
    return messages;
}

} // namespace zentova
