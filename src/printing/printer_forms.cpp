// The printers screen's forms.
#include "printing/printer_forms.h"

#include "common/name_filters.h"
#include "printing/printer_names.h"

namespace zentova {

namespace {

constexpr const char* kFormError = "Form Error";
// A choice's position is the number kept in the options' paperSizeControl and read back from the
// form.
const std::vector<std::string> kPaperSizeChoices = {"Zentova (Default)", "Operating System"};
const std::vector<std::string> kConnectionChoices = {"Raw Queue", "Network", "Device"};
const std::vector<std::string> kWidthChoices = {"58 mm", "80 mm"};
const std::vector<std::string> kCutterChoices = {"Yes", "No"};
// Kept in the same order as kWidthChoices, so a chosen width index picks its dot count.
constexpr int kWidthDots[] = {kEscPosNarrowDots, kEscPosWideDots};

// The positions of the ESC/POS form's fields, matching the order EscPosPrinterFields lists them
// in.
enum TEscPosField { kNameField, kConnectionField, kAddressField, kWidthField, kCutterField };

// The chosen index of a choice field's value; -1 for none, or for anything that is not one of
// `choices` entries.
int ChosenIndex(const TFieldList& values, std::size_t field, std::size_t choices)
{
    if (field >= values.size())
        return -1;
    const std::string& text = values[field].text;
    // Only plain digits are accepted, and at most nine of them, so stoul always fits. "2" with
    // three choices gives 2. "3", "-1", " 1" and "" all give -1.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const std::size_t index = static_cast<std::size_t>(std::stoul(text));
    return index < choices ? static_cast<int>(index) : -1;
}

} // namespace

std::string ChangePrinterTitle(const std::string& role)
{
    return "Change " + role + " Printer";
}

TFieldList ChangePrinterFields(const std::vector<std::string>& installed, const std::string& currentPrinter,
                               const TPrinterOptionData& options)
{
    // A stored number beyond the choices shows no choice selected.
    const int paperChoice = options.paperSizeControl < kPaperSizeChoices.size() ? options.paperSizeControl : -1;
    return {ChoiceField("Printer Address", installed, PrinIndexOf(installed, currentPrinter)),
            ChoiceField("Paper Size Control", kPaperSizeChoices, paperChoice),
            {"Change", {}},
            {"Don't Change", {}}};
}

TFormCheck CheckChangePrinter(const TFieldList& values, std::size_t printerCount)
{
    // The fields are checked in order, and only the first failing one is reported, with that
    // field's number.
    if (ChosenIndex(values, 0, printerCount) < 0)
        return {0, "Please enter a value for field 'Printer Address'.", kFormError};
    if (ChosenIndex(values, 1, kPaperSizeChoices.size()) < 0)
        return {1, "Please enter a value for field 'Paper Size Control'.\r\nZentova is recommended.", kFormError};
    return {};
}

TPrinterChoice ChosenPrinter(const std::vector<std::string>& installed, const TFieldList& values)
{
    TPrinterChoice choice;
    const int printer = ChosenIndex(values, 0, installed.size());
    // When no installed printer is chosen, printerName stays empty.
    if (printer >= 0)
        choice.printerName = installed[static_cast<std::size_t>(printer)];
    const int paper = ChosenIndex(values, 1, kPaperSizeChoices.size());
    // A paper choice that is missing or out of range falls back to 0, the first choice.
    choice.options.paperSizeControl = static_cast<std::uint8_t>(paper < 0 ? 0 : paper);
    return choice;
}

TFieldList NewReceiptPrinterFields()
{
    return {PlainField("Computer Name\r\nFilter (* allowed)"), {"Create", {}}, {"Don't Create", {}}};
}

TFormCheck CheckNewReceiptPrinter(const std::string& filter)
{
    // An empty filter gets its own message before the characters are checked.
    if (filter.empty())
        return {0, "Please enter a value for field 'Computer Name Filter'.", kFormError};
    if (!IsValidNameFilter(filter))
        return {0,
                "Invalid computer name, allowed characters are letters (a-z, A-Z), digits (0-9), hyphens (-), and "
                "asterisks (*).",
                kFormError};
    return {};
}

TFieldList EscPosPrinterFields(const TEscPosPrinter& current)
{
    // The connection value is shown as its index into kConnectionChoices, and ChosenEscPosPrinter
    // casts the index back, so that list's order must follow TEscPosConnection's values. Any width
    // other than the narrow one shows as 80 mm. Any cutter other than Cuts shows as No.
    return {PlainField("Name", current.name),
            ChoiceField("Connection", kConnectionChoices, static_cast<int>(current.connection)),
            PlainField("Address", current.address),
            ChoiceField("Paper Width", kWidthChoices, current.widthDots == kEscPosNarrowDots ? 0 : 1),
            ChoiceField("Cutter", kCutterChoices, current.cutter == TEscPosCutter::Cuts ? 0 : 1),
            {"Save", {}},
            {"Don't Save", {}}};
}

TEscPosPrinter ChosenEscPosPrinter(const TFieldList& values)
{
    TEscPosPrinter printer;
    // The name and address are read with at, which throws when the list is too short, whereas a
    // missing choice field only falls back to a default.
    printer.name = values.at(kNameField).text;
    printer.address = values.at(kAddressField).text;
    const int connection = ChosenIndex(values, kConnectionField, kConnectionChoices.size());
    printer.connection = static_cast<TEscPosConnection>(connection < 0 ? 0 : connection);
    const int width = ChosenIndex(values, kWidthField, kWidthChoices.size());
    // A width that is not chosen leaves 0 dots.
    printer.widthDots = width < 0 ? 0 : kWidthDots[width];
    // Only the second choice ("No") turns the cutter off; a missing or invalid value leaves it
    // cutting.
    printer.cutter = ChosenIndex(values, kCutterField, kCutterChoices.size()) == 1 ? TEscPosCutter::None
                                                                                 : TEscPosCutter::Cuts;
    return printer;
}

TFormCheck CheckEscPosPrinterForm(const TFieldList& values, const std::vector<std::string>& others)
{
    const std::pair<TEscPosField, std::size_t> choices[] = {{kConnectionField, kConnectionChoices.size()},
                                                            {kWidthField, kWidthChoices.size()},
                                                            {kCutterField, kCutterChoices.size()}};
    // The choice fields are checked first, so the fallbacks in ChosenEscPosPrinter never reach the
    // checks below.
    for (const auto& [field, count] : choices)
        if (ChosenIndex(values, field, count) < 0)
            return {field, "Please choose a value for field '" + ParseFieldEntry(values[field]).caption + "'.",
                    kFormError};
    const TEscPosPrinter chosen = ChosenEscPosPrinter(values);
    auto refusal = CheckEscPosPrinter(chosen, others);
    // The device address is checked only when the printer passed its own checks and connects as a
    // Device.
    if (!refusal && chosen.connection == TEscPosConnection::Device)
        refusal = CheckEscPosDevice(chosen.address);
    if (!refusal)
        return {};
    // The refusal is pinned on the name or address field it concerns; a refusal of any other part
    // is pinned on the paper width field.
    const TEscPosField field = refusal->part == TEscPosPart::Name      ? kNameField
                               : refusal->part == TEscPosPart::Address ? kAddressField
                                                                       : kWidthField;
    return {field, refusal->text, kFormError};
}

} // namespace zentova
