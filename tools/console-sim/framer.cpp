#include "framer.h"

namespace zire::sim {

void Framer::feed(const std::uint8_t *data, std::size_t count, std::int64_t now_ms)
{
    if (count == 0)
        return;
    buf_.insert(buf_.end(), data, data + count);
    last_rx_ms_ = now_ms;
}

std::int64_t Framer::deadline_ms() const
{
    return buf_.empty() ? -1 : last_rx_ms_ + quiet_ms_;
}

Bytes Framer::take(std::size_t count)
{
    Bytes frame(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(count));
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(count));
    return frame;
}

std::optional<Bytes> Framer::next(std::int64_t now_ms)
{
    for (;;) {
        // Resynchronise on 55 56.
        std::size_t skip = 0;
        while (skip < buf_.size()) {
            if (buf_[skip] != kStart0) { ++skip; continue; }
            if (skip + 1 < buf_.size() && buf_[skip + 1] != kStart1) { ++skip; continue; }
            break;
        }
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(skip));

        const bool quiet = !buf_.empty() && now_ms - last_rx_ms_ >= quiet_ms_;
        if (buf_.size() >= 3 && buf_[2] != kDataFrame) {
            // Poll, link check or anything else without payload: six bytes.
            if (buf_.size() < 6) {
                if (quiet) buf_.clear();
                return std::nullopt;
            }
            if (buf_[5] == kEnd)
                return take(6);
            buf_.erase(buf_.begin());
            continue;
        }

        // A data frame needs its command byte (frame byte 11) to know its length.
        if (buf_.size() >= 12) {
            const int payload = request_payload_length(buf_[11]);
            if (payload > 0) {
                const std::size_t n = kFrameHead + std::size_t(payload) + (checksum_ ? 1 : 0) + 1;
                if (buf_.size() >= n && buf_[n - 1] == kEnd)
                    return take(n);
            }
            // Wrong length, or a command we do not know: a 0x0D with the next
            // frame's start right behind it ends this one.
            for (std::size_t i = 11; i + 2 < buf_.size(); ++i)
                if (buf_[i] == kEnd && buf_[i + 1] == kStart0 && buf_[i + 2] == kStart1)
                    return take(i + 1);
            if (quiet && buf_.back() == kEnd)
                return take(buf_.size());
        }
        if (quiet)
            buf_.clear();
        return std::nullopt;
    }
}

} // namespace zire::sim
