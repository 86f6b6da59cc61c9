// Reading field entries into field kinds.
#include "common/field_list.h"

namespace zentova {

namespace {

// Together with its "=", this gives the four-character tail that ParseFieldEntry cuts off a masked
// entry.
constexpr const char* kMaskedValue = "###";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Splits at the "=" after the caption when the builder said where that is, else at the last
// "=": caption before it, value after it; no "=" gives no value.
void SplitCaptionValue(const std::string& text, std::size_t captionLength, TFieldSpec& spec)
{
    // The builder's caption length counts only when an "=" really stands there: "Mail=a=b" with
    // length 4 gives "Mail" and "a=b", while without a length it gives "Mail=a" and "b".
    const bool known = captionLength < text.size() && text[captionLength] == '=';
    const auto equals = known ? captionLength : text.rfind('=');
    if (equals == std::string::npos) {
        spec.caption = text;
        return;
    }
    // Any "=" makes the field valued even with nothing after it: "Name=" gives caption "Name" and
    // an empty value.
    spec.kind = TFieldKind::Valued;
    spec.caption = text.substr(0, equals);
    spec.value = text.substr(equals + 1);
}

void ReadChoices(const TChoiceList& list, TFieldSpec& spec)
{
    spec.kind = TFieldKind::Choice;
    auto entry = list.entries.begin();
    // An empty first entry is always consumed as the start entry, whatever it carries; only after
    // it can an empty entry hand over the change function.
    if (entry != list.entries.end() && entry->text.empty()) {
        if (const int* start = std::get_if<int>(&entry->attached))
            spec.startChoice = *start - 1;
        ++entry;
        if (entry != list.entries.end() && entry->text.empty()) {
            if (const auto* function = std::get_if<TFieldFunction>(&entry->attached))
                spec.onChoiceChange = *function;
            ++entry;
        }
    }
    for (; entry != list.entries.end(); ++entry)
        spec.choices.push_back(entry->text);
    // A start index outside the choices that were read falls back to none: with three choices, a
    // stored 5 (index 4) becomes -1.
    if (spec.startChoice < -1 || spec.startChoice >= static_cast<int>(spec.choices.size()))
        spec.startChoice = -1;
}

} // namespace

TFieldSpec ParseFieldEntry(const TFieldEntry& entry)
{
    TFieldSpec spec;
    const std::string& text = entry.text;
    // A choice list is checked before every text form, so its caption may hold "=", "#" or "@"
    // without being read as one.
    if (const auto* choices = std::get_if<TChoiceList>(&entry.attached)) {
        spec.caption = text;
        ReadChoices(*choices, spec);
        return spec;
    }
    // An "@" ending counts only when a number is attached; otherwise the text goes on to the other
    // forms.
    if (const int* number = std::get_if<int>(&entry.attached); number && EndsWith(text, "@")) {
        spec.kind = TFieldKind::Event;
        spec.eventNumber = *number;
        spec.caption = text.substr(0, text.size() - 1);
        return spec;
    }
    if (text.size() > 1 && text.front() == '#' && text.find('=') != std::string::npos) {
        SplitCaptionValue(text.substr(1), entry.captionLength, spec);
        // Set after the split, which would otherwise leave the kind Valued.
        spec.kind = TFieldKind::Memo;
        return spec;
    }
    const std::string maskedTail = std::string("=") + kMaskedValue;
    // With a known caption length the entry came from PlainField with a value of "###", so it
    // stays a valued field.
    if (EndsWith(text, maskedTail) && entry.captionLength == std::string::npos) {
        spec.kind = TFieldKind::Masked;
        spec.caption = text.substr(0, text.size() - 4);
        return spec;
    }
    SplitCaptionValue(text, entry.captionLength, spec);
    return spec;
}

std::vector<TFieldSpec> ParseFieldList(const TFieldList& list)
{
    std::vector<TFieldSpec> fields;
    // i + 2 < size leaves out the last two entries and yields nothing for a list of two or fewer,
    // without the unsigned size wrapping.
    for (std::size_t i = 0; i + 2 < list.size(); ++i)
        fields.push_back(ParseFieldEntry(list[i]));
    return fields;
}

TFieldEntry PlainField(const std::string& caption, const std::string& value)
{
    // A caption holding "=" needs a trailing "=" so that the last one still splits it off.
    if (value.empty() && caption.find('=') == std::string::npos)
        return {caption, {}};
    // The length lets the reader split at this "=" even when the value holds more: ("Mail", "x=y")
    // gives "Mail=x=y" with length 4.
    return {caption + "=" + value, {}, caption.size()};
}

TFieldEntry MaskedField(const std::string& caption)
{
    // Only a masked field ends in "=###" without saying where its caption ends.
    return {caption + "=" + kMaskedValue, {}};
}

TFieldEntry MemoField(const std::string& caption, const std::string& value)
{
    // The length counts the caption alone, matching the text after the "#" that the reader splits.
    return {"#" + caption + "=" + value, {}, caption.size()};
}

TFieldEntry EventField(const std::string& caption, int eventNumber)
{
    return {caption + "@", eventNumber};
}

TFieldEntry ChoiceField(const std::string& caption, const std::vector<std::string>& choices, int startIndex,
                        TFieldFunction onChange)
{
    TChoiceList list;
    // The start entry is also written when only a function is given, because the function must be
    // the second hidden entry; a startIndex of -1 is then stored as 0.
    if (startIndex >= 0 || onChange) {
        list.entries.push_back({"", startIndex + 1});
        if (onChange)
            list.entries.push_back({"", std::move(onChange)});
    }
    for (const auto& choice : choices)
        list.entries.push_back({choice, {}});
    return {caption, std::move(list)};
}

int NoTFC(const TFieldList&)
{
    // Ignores the values, so every confirm is accepted.
    return -1;
}

} // namespace zentova
