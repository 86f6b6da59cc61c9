// The processor load shown on the network server screen: sampled from the kernel's processor
// times (/proc/stat) once a second into a ring of the eight latest samples, and named
// "Light", "Medium" or "Heavy" by their average.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentova {

// The processor times of the first line of /proc/stat: all of them, and those spent idle
// (idle and waiting for input/output).
struct TCpuTimes {
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
};
// None when the text has no "cpu" line of numbers.
std::optional<TCpuTimes> ParseCpuTimes(std::string_view procStat);

// "Light" below 33.3, "Medium" below 66.6, "Heavy" otherwise.
std::string LoadLevelText(double averageLoad);

class TSystemLoad {
public:
    static constexpr std::size_t kSamples = 8;

    explicit TSystemLoad(std::string procStatPath = "/proc/stat") : m_path(std::move(procStatPath)) {}

    // Reads the times and stores the load since the last sample: (total - idle) / total x 100
    // of the time that passed, 0 when no time passed or the file cannot be read.
    void Sample();
    // Stores one sample computed from two readings of the times.
    void AddSample(const TCpuTimes& previous, const TCpuTimes& current);
    double Average() const;
    const std::array<double, kSamples>& Samples() const { return m_samples; }

private:
    std::string m_path;
    std::optional<TCpuTimes> m_last;
    std::array<double, kSamples> m_samples{};
    std::size_t m_next = 0;
};

} // namespace zentova
