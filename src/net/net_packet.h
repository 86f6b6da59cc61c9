// The terminal packet: a 32-bit payload length, a checksum sized by the body, and the body,
// scrambled with the network key when there is one. Pure functions; no sockets here.
#pragma once

#include "net/packet_checksum.h"

#include <string>
#include <string_view>

namespace zentova {

class TAlignmentKey;

// The first body every client sends after connecting; a server accepts it in any letter case.
inline constexpr std::string_view kVersionPacketText =
    "NetSet:Version3:{418BDD2C-A505-40CF-9B09-5E221E3045F7}:{A4784F2D-7384-4F4D-82F7-4DA374EB0A88}";
bool IsVersionPacketText(std::string_view body);

// Size of the length prefix in front of every payload.
inline constexpr int kPacketLengthBytes = 4;

// The packet that carries `body`: scrambled when a key is given, then the checksum sized by the
// (scrambled) body in front of it and the payload length in front of both.
std::string FramePacket(std::string_view body, const TAlignmentKey* key);

// Checks a received payload (the bytes after the length prefix): the checksum size follows from
// the payload length, the checksum must match, and with a key the body must unscramble. On
// success `payload` is replaced by the body; on failure it is left in an unspecified state.
bool ValidatePayload(std::string& payload, const TAlignmentKey* key);

// Reads and writes the little-endian 32-bit length prefix.
std::int32_t ReadPacketLength(const char* bytes);
void AppendPacketLength(std::string& packet, std::int32_t length);

} // namespace zentova
