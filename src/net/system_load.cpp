// Sampling the processor load from the kernel's processor times.
#include "net/system_load.h"

#include <fstream>
#include <numeric>
#include <sstream>

namespace zentova {

// Reads only the first line whose leading word is exactly "cpu", the sum over all processors;
// lines such as "cpu0" are skipped.
std::optional<TCpuTimes> ParseCpuTimes(std::string_view procStat)
{
    std::istringstream lines{std::string(procStat)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal (guest times are inside user and nice).
        std::uint64_t values[8] = {};
        int read = 0;
        while (read < 8 && fields >> values[read])
            ++read;
        // Fewer than four numbers leaves no idle field, so there is no reading.
        if (read < 4)
            return std::nullopt;
        TCpuTimes times;
        for (int i = 0; i < read; ++i)
            times.total += values[i];
        // Example: "cpu 100 0 50 800 50" gives a total of 1000 and an idle of 850.
        times.idle = values[3] + (read > 4 ? values[4] : 0);
        return times;
    }
    return std::nullopt;
}

std::string LoadLevelText(double averageLoad)
{
    if (averageLoad < 33.3)
        return "Light";
    if (averageLoad < 66.6)
        return "Medium";
    return "Heavy";
}

void TSystemLoad::Sample()
{
    std::ifstream file(m_path);
    std::stringstream text;
    text << file.rdbuf();
    const auto current = ParseCpuTimes(text.str());
    // Without two readings (the first call, or a file that cannot be read) a zero load fills the
    // slot.
    if (current && m_last)
        AddSample(*m_last, *current);
    else
        AddSample({}, {});
    m_last = current;
}

void TSystemLoad::AddSample(const TCpuTimes& previous, const TCpuTimes& current)
{
    double load = 0;
    if (current.total > previous.total && current.idle >= previous.idle) {
        const double total = static_cast<double>(current.total - previous.total);
        const double idle = static_cast<double>(current.idle - previous.idle);
        // Example: totals of 1000 then 1200 and idles of 850 then 950 give (200 - 100) / 200 x 100
        // = 50.
        load = idle >= total ? 0 : (total - idle) / total * 100;
    }
    m_samples[m_next] = load;
    m_next = (m_next + 1) % kSamples;
}

double TSystemLoad::Average() const
{
    // Unfilled slots count as 0, so the average rises over the first eight samples.
    return std::accumulate(m_samples.begin(), m_samples.end(), 0.0) / kSamples;
}

} // namespace zentova
