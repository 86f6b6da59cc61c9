// VAT rules and the net / VAT split.
#include "sales/vat_rules.h"

#include <algorithm>
#include <cmath>

namespace zentova {

// Copies the three VAT fields of the settings record in the order of TVatSettings: rate in
// percent, prices-include flag, registration.
TVatSettings VatSettingsOf(const TSettingsRecord& settings)
{
    return {settings.vatRate, settings.pricesIncludeVat, settings.registeredForVat};
}

std::uint32_t CurrentVATRules(const TVatSettings& settings)
{
    // Example: registered at 14 % gives 14 x 10000 = 140000; an unregistered store scales 0,
    // whatever its ratePercent.
    const double scaled = std::round((settings.registered ? settings.ratePercent : 0.0) * 10000.0);
    // A rate the 30 bits cannot hold must not spill into the flag bits.
    const double clamped = std::isnan(scaled) ? 0.0 : std::clamp(scaled, 0.0, static_cast<double>(kVatRateMask));
    // Bit 31 is set on every value made here, so GenerateVATInfo can tell it from the 0 of an
    // older record, even when the rate is 0.
    std::uint32_t rules = kVatRulesPresent | static_cast<std::uint32_t>(clamped);
    if (settings.pricesIncludeVat)
        rules |= kVatPricesInclude;
    return rules;
}

double VatDecimal(const TVatSettings& settings)
{
    const double percent = settings.registered ? settings.ratePercent : 0.0;
    return percent == 0.0 ? 0.0 : percent / 100.0;
}

TVatInfo GenerateVATInfo(std::uint32_t rules, const TVatSettings& current)
{
    // A value without bit 31, such as the 0 of an older record, takes its rate and inclusion from
    // the current settings.
    if ((rules & kVatRulesPresent) == 0)
        return {VatDecimal(current), current.pricesIncludeVat};
    // Undoes the x 10000 and then the percent: 140000 gives 14 and then 0.14.
    return {static_cast<double>(rules & kVatRateMask) / 10000.0 / 100.0, (rules & kVatPricesInclude) != 0};
}

TVatSplit SplitVat(double sum, const TVatInfo& info)
{
    TVatSplit split;
    if (info.pricesIncludeVat) {
        // Divides by 1 + rate: a sum of 114 at 0.14 gives net 100 and total 114.
        split.net = sum / ((info.rate * 100.0 + 100.0) / 100.0);
        split.total = sum;
    } else {
        split.net = sum;
        // A net of 100 at 0.14 gives a total of 114.
        split.total = info.rate * sum + sum;
    }
    // In both branches the VAT is total minus net, not rate x net.
    split.vat = split.total - split.net;
    return split;
}

} // namespace zentova
