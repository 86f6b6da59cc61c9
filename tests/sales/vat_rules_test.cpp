// The VAT rules value and the split of a total into net and VAT.
#include "sales/vat_rules.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

TEST(VatRules, ValueCarriesRateAndFlags)
{
    struct TCase {
        TVatSettings settings;
        std::uint32_t expected;
    };
    // The rate goes in as percent times 10000, so 14 gives 140000 and 12.345678 rounds to 123457;
    // a negative rate gives 0, a huge one fills the mask, and when not registered only the flags
    // go in.
    const TCase cases[] = {
        {{14, true, true}, kVatRulesPresent | kVatPricesInclude | 140000},
        {{15, false, true}, kVatRulesPresent | 150000},
        {{17.5, true, false}, kVatRulesPresent | kVatPricesInclude},
        {{12.345678, false, true}, kVatRulesPresent | 123457},
        {{-5, false, true}, kVatRulesPresent},
        {{1e9, false, true}, kVatRulesPresent | kVatRateMask},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrentVATRules(c.settings), c.expected) << c.settings.ratePercent;
}

TEST(VatRules, StoredRulesWinOverTheCurrentSettings)
{
    // A nonzero stored value decides rate and inclusion; 0 falls back to the current settings, and
    // unregistered settings give rate 0 there and in VatDecimal.
    const std::uint32_t stored = CurrentVATRules({14, true, true});
    const TVatSettings changed{15, false, true};
    const auto info = GenerateVATInfo(stored, changed);
    EXPECT_DOUBLE_EQ(info.rate, 0.14);
    EXPECT_TRUE(info.pricesIncludeVat);

    const auto old = GenerateVATInfo(0, changed);
    EXPECT_DOUBLE_EQ(old.rate, 0.15);
    EXPECT_FALSE(old.pricesIncludeVat);

    EXPECT_DOUBLE_EQ(GenerateVATInfo(0, {15, true, false}).rate, 0.0);
    EXPECT_DOUBLE_EQ(VatDecimal({15, true, false}), 0.0);
}

TEST(VatRules, SplitsTotals)
{
    struct TCase {
        const char* name;
        TVatSettings settings;
        double sum;
        TVatSplit expected;
    };
    // Inclusive 115 at 15 percent splits into 100 net and 15 VAT; exclusive 100 gains 15 on top.
    const TCase cases[] = {
        {"inclusive", {15, true, true}, 115.0, {100.0, 15.0, 115.0}},
        {"exclusive", {15, false, true}, 100.0, {100.0, 15.0, 115.0}},
        {"not registered, inclusive", {15, true, false}, 115.0, {115.0, 0.0, 115.0}},
        {"not registered, exclusive", {15, false, false}, 100.0, {100.0, 0.0, 100.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty current settings show the split comes from the stored value alone, which
        // kVatRulesPresent keeps nonzero.
        const auto split = SplitVat(c.sum, GenerateVATInfo(CurrentVATRules(c.settings), {}));
        EXPECT_NEAR(split.net, c.expected.net, 1e-9);
        EXPECT_NEAR(split.vat, c.expected.vat, 1e-9);
        EXPECT_NEAR(split.total, c.expected.total, 1e-9);
    }
}

} // namespace
} // namespace zentova
