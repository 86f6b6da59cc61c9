// Reading and saving where each printer role's kitchen tickets go.
#include "kitchen/kitchen_display_modes.h"

#include "store/damaged_file.h"
#include "store/file_channel.h"

#include <algorithm>
#include <array>

namespace zentova {
namespace {

// The three outputs each line's text is compared against. A line whose text matches none of them
// adds nothing, so Output reports Printed for that role.
constexpr std::array<TKitchenOutput, 3> kOutputs = {TKitchenOutput::Printed, TKitchenOutput::Displayed,
                                                    TKitchenOutput::Both};

} // namespace

// One line a role: the output's text, a tab, the role.
TKitchenDisplayModes::TKitchenDisplayModes(std::string path)
    : m_path(std::move(path))
{
    // Each line is split at its first tab. A last line without a newline is still read, and when a
    // role appears twice its later line wins because it overwrites the map entry.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(m_path);
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        for (TKitchenOutput output : kOutputs) {
            // compare(0, tab, ...) sets the whole text before the tab against the output's text,
            // so the text must match exactly; a longer text that merely starts with it does not
            // count.
            if (line.compare(0, tab, KitchenOutputText(output)) == 0)
                m_outputs[line.substr(tab + 1)] = output;
        }
    }
}

TKitchenOutput TKitchenDisplayModes::Output(const std::string& role) const
{
    const auto found = m_outputs.find(role);
    return found == m_outputs.end() ? TKitchenOutput::Printed : found->second;
}

void TKitchenDisplayModes::SetOutput(const std::string& role, TKitchenOutput output)
{
    m_outputs[role] = output;
    std::string text;
    for (const auto& [name, value] : m_outputs) {
        // A role whose name holds a newline stays in memory but is left out of the file, since it
        // would split into two lines when read back.
        if (name.find('\n') == std::string::npos)
            text += std::string(KitchenOutputText(value)) + "\t" + name + "\n";
    }
    // The file is rewritten whole from the map each time, so its lines come out in role-name
    // order.
    TFileChannel channel;
    channel.OpenRewrite(m_path);
    channel.Write(text.data(), text.size());
    channel.Close();
    // The callback runs only after the file is written; when none was set, nothing is called.
    if (m_changed)
        m_changed();
}

bool TKitchenDisplayModes::AnyDisplayed() const
{
    return std::ranges::any_of(m_outputs, [](const auto& entry) { return OutputDisplays(entry.second); });
}

} // namespace zentova
