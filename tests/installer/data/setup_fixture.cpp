// A setup library for the installer's tests: one function writes the arguments it was called
// with into "arguments.txt" in the installation folder, the other fails.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

extern "C" __attribute__((visibility("default"))) void RecordArguments(const char* folder, int32_t folderLength,
                                                                       const char* product, int32_t productLength,
                                                                       uintptr_t window, uint8_t flag)
{
    const std::string installFolder(folder, static_cast<size_t>(folderLength));
    std::ofstream out(installFolder + "arguments.txt", std::ios::app);
    out << installFolder << '\n'
        << folderLength << '\n'
        << std::string(product, static_cast<size_t>(productLength)) << '\n'
        << productLength << '\n'
        << (window != 0 ? "window" : "no window") << '\n'
        << int(flag) << '\n';
}

extern "C" __attribute__((visibility("default"))) void FailDuringRun(const char*, int32_t, const char*, int32_t,
                                                                     uintptr_t, uint8_t)
{
    throw std::runtime_error("the fixture fails");
}
