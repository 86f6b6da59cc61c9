// The start-up data load order.
#include "shell/data_load_order.h"

#include <algorithm>

namespace zentova {

void TDataLoadOrder::Plug(TLoadStep step, std::string name, std::function<void()> load)
{
    // m_loaders keeps the plug order, which Ordered uses as the tie-breaker within a step.
    m_loaders.push_back({step, std::move(name), std::move(load)});
}

std::vector<const TDataLoadOrder::TLoader*> TDataLoadOrder::Ordered() const
{
    std::vector<const TLoader*> ordered;
    for (const TLoader& loader : m_loaders)
        ordered.push_back(&loader);
    // stable_sort keeps loaders of one step in plug order. Only the pointers are sorted; m_loaders
    // stays as plugged, and the pointers hold only until the next Plug.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TLoader* a, const TLoader* b) { return a->Step < b->Step; });
    return ordered;
}

void TDataLoadOrder::Run(const std::function<void()>& beforeEach) const
{
    for (const TLoader* loader : Ordered()) {
        // An empty beforeEach is skipped.
        if (beforeEach)
            beforeEach();
        // An exception from Load leaves the remaining loaders unrun.
        loader->Load();
    }
}

std::vector<std::string> TDataLoadOrder::Names() const
{
    std::vector<std::string> names;
    for (const TLoader* loader : Ordered())
        names.push_back(loader->Name);
    return names;
}

} // namespace zentova
