// Wire facts of the console line, written down once for the simulator:
// frame bytes, payload lengths per command, checksum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zire::sim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kStart0 = 0x55;
constexpr std::uint8_t kStart1 = 0x56;
constexpr std::uint8_t kEnd = 0x0D;

constexpr std::uint8_t kDataFrame = 0x02;
constexpr std::uint8_t kPollFrame = 0x05;
constexpr std::uint8_t kLinkCheckFrame = 0x07;
// Frame code of every answer that carries a payload; above 0x0A means "data".
constexpr std::uint8_t kReplyFrame = 0x0B;

constexpr std::uint8_t kStatusDone = 0x00;
constexpr std::uint8_t kStatusBadFormat = 0xFE;
constexpr std::uint8_t kStatusWrongMode = 0xFF;

// Bytes before the payload: 55 56 code power 00.
constexpr std::size_t kFrameHead = 5;
// Payload header 23 24 25 26 addrHi addrLo, then command and status.
constexpr std::size_t kPayloadHeader = 6;
constexpr std::size_t kShortReply = 8;

// Payload length of a request for the command, or -1 when it is not one we know.
int request_payload_length(std::uint8_t command);
// Payload length of the full reply to the command, or -1.
int reply_payload_length(std::uint8_t command);

// XOR of the complements of the payload bytes.
std::uint8_t checksum(const std::uint8_t *data, std::size_t count);

// 55 56 0B power 00 payload [checksum] 0D.
Bytes reply_frame(std::uint8_t power, const Bytes &payload, bool with_checksum);

} // namespace zire::sim
