// Repeatable pseudo-random bytes for codec and scrambler tests.
#pragma once

#include <random>
#include <string>

namespace zentova {

inline std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

} // namespace zentova
