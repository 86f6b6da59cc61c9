// The printers screen's forms.
#include "printing/printer_forms.h"

#include "common/name_filters.h"
#include "printing/printer_names.h"

namespace zentova {

namespace {

constexpr const char* kFormError = "Form Error";
const std::vector<std::string> kPaperSizeChoices = {"Zentova (Default)", "Operating System"};

// The chosen index of a choice field's value; -1 for none, or for anything that is not one of
// `choices` entries.
int ChosenIndex(const TFieldList& values, std::size_t field, std::size_t choices)
{
    if (field >= values.size())
        return -1;
    const std::string& text = values[field].text;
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
    const int paperChoice = options.paperSizeControl < kPaperSizeChoices.size() ? options.paperSizeControl : -1;
    return {ChoiceField("Printer Address", installed, PrinIndexOf(installed, currentPrinter)),
            ChoiceField("Paper Size Control", kPaperSizeChoices, paperChoice),
            {"Change", {}},
            {"Don't Change", {}}};
}

TFormCheck CheckChangePrinter(const TFieldList& values, std::size_t printerCount)
{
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
    if (printer >= 0)
        choice.printerName = installed[static_cast<std::size_t>(printer)];
    const int paper = ChosenIndex(values, 1, kPaperSizeChoices.size());
    choice.options.paperSizeControl = static_cast<std::uint8_t>(paper < 0 ? 0 : paper);
    return choice;
}

TFieldList NewReceiptPrinterFields()
{
    return {PlainField("Computer Name\r\nFilter (* allowed)"), {"Create", {}}, {"Don't Create", {}}};
}

TFormCheck CheckNewReceiptPrinter(const std::string& filter)
{
    if (filter.empty())
        return {0, "Please enter a value for field 'Computer Name Filter'.", kFormError};
    if (!IsValidNameFilter(filter))
        return {0,
                "Invalid computer name, allowed characters are letters (a-z, A-Z), digits (0-9), hyphens (-), and "
                "asterisks (*).",
                kFormError};
    return {};
}

} // namespace zentova
