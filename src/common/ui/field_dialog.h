// The field dialog: labelled fields with a confirm and a cancel button, checked before it closes.
#pragma once

#include "common/field_list.h"

#include <string>

namespace zentova {

// Shows the fields of `fields` (every entry but the last two, which caption the confirm and
// the cancel button) and waits. Confirmed: each field entry's text becomes the field's value,
// attachments are dropped, and true is returned. Cancelled (cancel button, window close,
// Escape): `fields` is emptied and false is returned. On confirm `check` gets the current
// values; an index it returns keeps the dialog open with that field focused.
// An "@" field whose event number is not registered throws EFieldEventError.
bool tinputform(const std::string& title, const TFieldCheck& check, TFieldList& fields);

} // namespace zentova
