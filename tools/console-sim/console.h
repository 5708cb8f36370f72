// The operator console as the line and the operator see it: a task with its
// records and measured results, the dipstick parameters, a clock, a mode and
// the faults queued from the operator's commands.
#pragma once
#include "protocol.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace zire::sim {

struct Options {
    int address = 1;
    bool with_checksum = true;
    bool density_meter = true;
    std::uint32_t seed = 1;
};

// Bytes to write on the line; a second piece, when present, goes later.
struct Answer {
    Bytes first;
    Bytes second;
    int second_delay_ms = 0;
};

struct Record {
    bool written = false;
    std::array<char, 8> car{};
    std::array<char, 4> type{};
    std::array<char, 4> product{};
    bool measured = false;
    std::uint8_t hh = 0, nn = 0, dd = 0, mm = 0, yy = 0;
    std::uint16_t level = 0;   // tenths of mm
    int temperature = 0;       // tenths of a degree
    int density = 0;           // tenths of kg/m3, 0 without a density meter
};

class Console {
public:
    explicit Console(const Options &options);

    // A complete frame from the line; the answer to write now, if any.
    std::optional<Answer> on_frame(const Bytes &frame);
    // One operator command; the one line that answers it (no line end).
    std::string on_command(const std::string &line);
    bool quit_requested() const { return quit_; }
    // The cable is pulled (the program's command "unplug"): the state line says so.
    void set_unplugged(bool unplugged) { unplugged_ = unplugged; }

    // Seconds since the epoch; tests may stand a fixed clock in.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };

    static const char *help_text();

private:
    enum class Mode { Normal, Wrong, BadFormat };

    Bytes header(std::uint8_t command, std::uint8_t status) const;
    Bytes execute(std::uint8_t command, const Bytes &payload);
    Answer deliver(std::uint8_t power);
    void measure(Record &r);
    std::tm console_time() const;
    int measured_count() const;
    std::string state_line() const;
    std::uint32_t draw(std::uint32_t lo, std::uint32_t hi);

    Options opt_;
    std::mt19937 rng_;
    Mode mode_ = Mode::Normal;

    // Task attributes as 0x44 wrote them; type 0 means no task.
    std::uint8_t task_type_ = 0;
    std::uint16_t task_number_ = 0;
    std::uint8_t task_count_ = 0;
    std::vector<Record> records_;

    // Dipstick parameters of 0x40/0x41.
    std::uint16_t dipstick_ = 1;
    std::uint8_t channel_ = 5;
    std::uint8_t power_ = 2;
    std::uint8_t version_ = 0;

    // Console clock: host time plus an offset set by 0x49; after a power cut
    // only the time since the cut is known and the date is gone.
    std::time_t clock_offset_ = 0;
    bool clock_lost_ = false;
    std::time_t lost_at_ = 0;

    // Reply payload waiting for the poll; any data frame replaces it.
    std::optional<Bytes> held_;
    // Data frames as they came off the line, until the operator reads them
    // with "frames"; the oldest go beyond the limit.
    std::vector<Bytes> received_;
    static constexpr std::size_t received_limit = 1000;
    // Every data frame taken in since the start; "received" tells it, so a
    // test can wait until a frame is in before it changes the console.
    std::uint64_t received_total_ = 0;

    int ambient_ = 0; // tenths of a degree, drawn anew for each measuring round
    int drop_ = 0;
    int split_ms_ = -1;
    bool bad_checksum_ = false;
    bool unplugged_ = false;
    bool quit_ = false;
};

} // namespace zire::sim
