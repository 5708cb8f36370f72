// Cuts the byte stream from the line into request frames.
//
// A data frame has a fixed length for its command, and 0x0D may occur inside
// its payload, so it is cut by length, not at the first 0x0D. A frame of the
// wrong length still ends in 0x0D: it is recognised either by the start of
// the next frame right behind a 0x0D, or by a quiet line (nothing more came
// for `quiet_ms`) with 0x0D as the last byte. Anything else is noise and is
// skipped up to the next 55 56.
#pragma once
#include "protocol.h"

#include <cstdint>
#include <optional>

namespace zire::sim {

class Framer {
public:
    explicit Framer(bool with_checksum, std::int64_t quiet_ms = 100)
        : checksum_(with_checksum), quiet_ms_(quiet_ms) {}

    void feed(const std::uint8_t *data, std::size_t count, std::int64_t now_ms);
    // The next complete frame, if one is there.
    std::optional<Bytes> next(std::int64_t now_ms);
    // When an unfinished frame counts as ended; -1 while nothing is waiting.
    std::int64_t deadline_ms() const;

private:
    Bytes take(std::size_t count);

    bool checksum_;
    std::int64_t quiet_ms_;
    Bytes buf_;
    std::int64_t last_rx_ms_ = 0;
};

} // namespace zire::sim
