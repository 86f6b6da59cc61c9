// The field list that a field dialog takes and gives back, and the reading of each entry into
// the kind of field it asks for. The dialog window itself lives in common/ui.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zentova {

struct TFieldEntry;
using TFieldList = std::vector<TFieldEntry>;

// Called with the whole list of current values; it may change the values of other fields.
using TFieldFunction = std::function<void(TFieldList& values)>;

// The choices of a drop-down field, held as entries themselves: a first entry with empty text
// carries the start index + 1 (a number), a further empty first entry carries the function
// called on every change of the choice. Neither is shown.
struct TChoiceList {
    TFieldList entries;
};

// What an entry may carry beside its text: nothing, a number (the registered field event of an
// "@" field, or the start index inside a choice list), a list of choices, or a function.
using TFieldAttachment = std::variant<std::monostate, int, TChoiceList, TFieldFunction>;

struct TFieldEntry {
    std::string text;
    TFieldAttachment attached;
    // Where the caption ends in the text (after a memo's "#"), as the builders below know it: the
    // "=" there splits caption and value, so that a value holding "=" (an e-mail address, a
    // note) is kept whole. Entries written out as text split at their last "=".
    std::size_t captionLength = std::string::npos;
};

enum class TFieldKind {
    Plain,   // caption: an empty edit box
    Valued,  // caption=value: an edit box holding the value
    Masked,  // caption=###: an empty edit box showing "#" for each character
    Memo,    // #caption=value: a three-line text area
    Event,   // caption@ with a field event number: every change calls the event
    Choice,  // caption with a choice list: the value is the chosen index as text, -1 for none
};

// One field of the list, read from its entry.
struct TFieldSpec {
    TFieldKind kind = TFieldKind::Plain;
    std::string caption;
    std::string value;
    int eventNumber = -1;
    std::vector<std::string> choices;
    int startChoice = -1;
    TFieldFunction onChoiceChange;
};

// Reads one field entry (any entry before the two button captions).
TFieldSpec ParseFieldEntry(const TFieldEntry& entry);

// The fields of a list: every entry but the last two, which are the button captions.
std::vector<TFieldSpec> ParseFieldList(const TFieldList& list);

// Builders for callers, so that screens need not spell out the hidden entries.
TFieldEntry PlainField(const std::string& caption, const std::string& value = {});
TFieldEntry MaskedField(const std::string& caption);
TFieldEntry MemoField(const std::string& caption, const std::string& value);
TFieldEntry EventField(const std::string& caption, int eventNumber);
TFieldEntry ChoiceField(const std::string& caption, const std::vector<std::string>& choices,
                        int startIndex = -1, TFieldFunction onChange = {});

// The check a field dialog runs on confirm: -1 when every field is acceptable, else the index
// of the first field that is not. It shows its own message.
using TFieldCheck = std::function<int(const TFieldList& values)>;

// The check that accepts everything.
int NoTFC(const TFieldList& values);

} // namespace zentova
