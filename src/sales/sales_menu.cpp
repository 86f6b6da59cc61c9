// The name rules of sales items and the extras-category look-up.
#include "sales/sales_menu.h"

#include "common/text_utils.h"

#include <algorithm>

namespace zentova {

std::string SalesStockFilter(const std::string& name)
{
    std::string filtered = name;
    std::erase(filtered, '-');
    return filtered;
}

std::string ExtrasChoiceText(const std::string& category)
{
    return category + kExtrasCategorySuffix;
}

std::uint8_t FindExtraList(const TCategoryList& categories, const std::string& name)
{
    std::string wanted = name;
    // The choice texts all end with the suffix, so its length is cut without comparing it.
    if (wanted.size() >= kExtrasCategorySuffix.size() && wanted.back() == ')')
        wanted.resize(wanted.size() - kExtrasCategorySuffix.size());
    const auto count = std::min<std::size_t>(categories.size(), kNoIndex);
    for (std::size_t index = 0; index < count; ++index) {
        if (EqualStrings(categories[index].name, wanted, TMatch::Exact))
            return static_cast<std::uint8_t>(index);
    }
    return kNoIndex;
}

} // namespace zentova
