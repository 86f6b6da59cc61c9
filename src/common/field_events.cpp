// The table of registered field events.
#include "common/field_events.h"

namespace zentova {

int TFieldEventTable::Register(TFieldEvent event)
{
    // The post-increment makes the first number 0, and since removal never lowers the counter, a
    // removed number is not handed out again.
    const int number = m_next++;
    m_events.emplace(number, std::move(event));
    return number;
}

void TFieldEventTable::Unregister(int number)
{
    m_events.erase(number);
}

const TFieldEvent& TFieldEventTable::Find(int number) const
{
    const auto found = m_events.find(number);
    if (found == m_events.end())
        throw EFieldEventError("Invalid getformevent id");
    return found->second;
}

bool TFieldEventTable::Contains(int number) const
{
    return m_events.count(number) != 0;
}

TFieldEventTable& FieldEvents()
{
    // Built on the first call and shared by every later call.
    static TFieldEventTable table;
    return table;
}

} // namespace zentova
