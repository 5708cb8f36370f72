#include "protocol.h"

#include <algorithm>

namespace zire::sim {

int request_payload_length(std::uint8_t command)
{
    switch (command) {
    case 0x40: return 8;
    case 0x41: return 13;
    case 0x43: return 8;
    case 0x44: return 12;
    case 0x46: return 9;
    case 0x47: return 32;
    case 0x49: return 13;
    default: return -1;
    }
}

int reply_payload_length(std::uint8_t command)
{
    switch (command) {
    case 0x40: return 13;
    case 0x41: return 8;
    case 0x43: return 12;
    case 0x44: return 8;
    case 0x46: return 41;
    case 0x47: return 9;
    case 0x49: return 8;
    default: return -1;
    }
}

std::uint8_t checksum(const std::uint8_t *data, std::size_t count)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum ^= static_cast<std::uint8_t>(0xFF - data[i]);
    return sum;
}

Bytes reply_frame(std::uint8_t power, const Bytes &payload, bool with_checksum)
{
    Bytes f(kFrameHead + payload.size());
    f[0] = kStart0;
    f[1] = kStart1;
    f[2] = kReplyFrame;
    f[3] = power;
    std::copy(payload.begin(), payload.end(), f.begin() + kFrameHead);
    if (with_checksum)
        f.push_back(checksum(payload.data(), payload.size()));
    f.push_back(kEnd);
    return f;
}

} // namespace zire::sim
