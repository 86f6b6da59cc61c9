// The leave rule shared by the editing screens.
#include "common/screen.h"

#include <algorithm>

namespace zentova {

bool TScreenNavigator::DiscardEdits(TScreenCode target, std::initializer_list<TScreenCode> askTargets, bool changed,
                                    const std::string& title)
{
    if (Mark() == TEditMark::DontSave)
        return true;
    if (!changed || std::find(askTargets.begin(), askTargets.end(), target) == askTargets.end())
        return false;
    return !PromptSave(title);
}

} // namespace zentova
