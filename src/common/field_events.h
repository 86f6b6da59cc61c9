// The registered field events: functions addressed by a number that an "@" field of a field
// dialog calls on every change of its text.
#pragma once

#include "common/exception.h"

#include <functional>
#include <map>
#include <string>

namespace zentova {

// A field event number that is not registered.
ZENTOVA_EXCEPTION(EFieldEventError, Exception);

// Gets the field's new text; whatever it leaves in the text becomes the field's text. The data
// an event works on is captured by the function itself.
using TFieldEvent = std::function<void(std::string& text)>;

class TFieldEventTable {
public:
    // Registers the event and returns its number (numbers are never reused).
    int Register(TFieldEvent event);
    void Unregister(int number);
    // Throws EFieldEventError "Invalid getformevent id" for an unknown number.
    const TFieldEvent& Find(int number) const;
    bool Contains(int number) const;

private:
    std::map<int, TFieldEvent> m_events;
    int m_next = 0;
};

// The program's one table (main thread only, like the dialogs that use it).
TFieldEventTable& FieldEvents();

} // namespace zentova
