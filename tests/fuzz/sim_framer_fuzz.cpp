// The simulator's side of the line: bytes arriving in pieces at any times cut
// into frames, and every frame answered by the simulated console.
#include "console.h"
#include "framer.h"
#include "fuzz_support.h"
#include "protocol.h"

using namespace zire::sim;
using zire::fuzz::Input;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    const std::uint8_t mode = in.byte();
    Options options;
    options.with_checksum = mode & 1;
    options.density_meter = mode & 2;
    Console console(options);
    console.now = [] { return std::time_t(1700000000); };
    Framer framer(options.with_checksum);

    std::int64_t now = 0;
    std::size_t fed = 0, framed = 0;
    while (in.left() > 0) {
        std::size_t got = 0;
        const std::uint8_t *piece = in.take(in.byte() % 40, &got);
        now += in.byte() % 4 * 60; // 0, 60, 120 or 180 ms later: sometimes past the quiet time
        framer.feed(piece, got, now);
        fed += got;
        while (auto frame = framer.next(now)) {
            // A frame is cut from what came in: it starts with 55 56 and ends in 0x0D.
            ZIRE_FUZZ_CHECK(frame->size() >= 6);
            ZIRE_FUZZ_CHECK((*frame)[0] == kStart0 && (*frame)[1] == kStart1 && frame->back() == kEnd);
            framed += frame->size();
            ZIRE_FUZZ_CHECK(framed <= fed);
            if (auto answer = console.on_frame(*frame)) {
                ZIRE_FUZZ_CHECK(answer->second.empty() || answer->second_delay_ms >= 0);
            }
        }
        ZIRE_FUZZ_CHECK(framer.deadline_ms() >= -1);
    }
    return 0;
}
