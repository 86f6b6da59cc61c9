// The VAT rules value that every transaction keeps, built from the VAT settings, and the split of
// a receipt total into net amount and VAT. The VAT settings themselves live with the settings.
#pragma once

#include "store/settings_record.h"

#include <cstdint>

namespace zentova {

// The VAT settings a caller reads from the terminal's settings.
struct TVatSettings {
    double ratePercent = 14;
    bool pricesIncludeVat = true;
    bool registered = true;
};

TVatSettings VatSettingsOf(const TSettingsRecord& settings);

// The 32-bit rules value: bit 31 set when the value carries rules at all (records older than
// the rules have 0), bit 30 prices include VAT, bits 0 to 29 the effective rate in percent
// x 10000 (0 when the store is not registered for VAT).
inline constexpr std::uint32_t kVatRulesPresent = 1u << 31;
inline constexpr std::uint32_t kVatPricesInclude = 1u << 30;
inline constexpr std::uint32_t kVatRateMask = (1u << 30) - 1;

std::uint32_t CurrentVATRules(const TVatSettings& settings);

// The effective rate of the settings as a fraction (0.14 for 14 %).
double VatDecimal(const TVatSettings& settings);

struct TVatInfo {
    // A fraction: 0.15 for 15 %.
    double rate = 0;
    bool pricesIncludeVat = true;
};

// The rules a value carries; a value without rules (bit 31 clear) takes the current settings.
TVatInfo GenerateVATInfo(std::uint32_t rules, const TVatSettings& current);

struct TVatSplit {
    double net = 0;
    double vat = 0;
    double total = 0;
};

// Splits the sum of a receipt's lines. Prices that include VAT keep the sum as the total;
// prices without VAT add it. Nothing is rounded here.
TVatSplit SplitVat(double sum, const TVatInfo& info);

} // namespace zentova
