// Where a printer role's kitchen tickets go: on paper, on the kitchen display, or both. Which
// role goes where is kept by the kitchen display; printing only asks.
#pragma once

namespace zentova {

enum class TKitchenOutput { Printed, Displayed, Both };

inline bool OutputPrints(TKitchenOutput output) { return output != TKitchenOutput::Displayed; }
inline bool OutputDisplays(TKitchenOutput output) { return output != TKitchenOutput::Printed; }

// "Printed", "Displayed", "Both".
inline const char* KitchenOutputText(TKitchenOutput output)
{
    switch (output) {
    case TKitchenOutput::Displayed: return "Displayed";
    case TKitchenOutput::Both: return "Both";
    case TKitchenOutput::Printed: break;
    }
    return "Printed";
}

} // namespace zentova
