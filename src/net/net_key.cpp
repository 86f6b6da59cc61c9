// Network key text from the stored base text and the program's file version.
#include "net/net_key.h"

#include "common/builtin_keys.h"

namespace zentova {

std::string NetKey(const std::string& fileVersion)
{
    return NetKey(NetworkKeyBaseText(), fileVersion);
}

std::string NetKey(const std::string& baseText, const std::string& fileVersion)
{
    // Only the number modulo 256 matters, so long digit strings cannot overflow it.
    unsigned shift = 0;
    for (const char c : fileVersion)
        if (c >= '0' && c <= '9')
            shift = (shift * 10 + static_cast<unsigned>(c - '0')) % 256;
    std::string key = baseText;
    for (char& c : key)
        c = static_cast<char>((static_cast<unsigned char>(c) + shift) % 256);
    return key;
}

} // namespace zentova
