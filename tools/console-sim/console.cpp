/*
 * Plays the operator console's side of a serial protocol and of a text command channel.
 * Console::on_frame takes frames from the line, logs each data frame and executes the command of
 * those addressed here. It holds the reply until a poll frame asks for it, and deliver then builds
 * the reply frame and applies any pending one-shot faults. Console::on_command answers text lines
 * that measure records with values from a seeded generator and set the modes and faults the frame
 * path reads. Both paths share the task, the records, the parameters and a console clock kept as
 * an offset from now().
 */
#include "console.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace zire::sim {

namespace {

struct Stamp {
    std::uint8_t hh, nn, dd, mm, yy;
};

// Splits on any run of whitespace, so tabs and repeated spaces are ignored and a blank line gives
// an empty list.
std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Accepts only unsigned digit strings of at most 9 digits, so std::stol cannot overflow; callers
// strip a minus sign themselves. out is set even when the value lies outside lo..hi, but false is
// returned then.
bool to_int(const std::string &s, long lo, long hi, long &out)
{
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stol(s);
    return out >= lo && out <= hi;
}

// The operator's terminal speaks UTF-8; texts on the line are Windows-1251.
std::optional<std::string> to_line_text(const std::string &utf8)
{
    QStringEncoder enc("windows-1251");
    const QByteArray bytes = enc.encode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    if (enc.hasError())
        return std::nullopt;
    return bytes.toStdString();
}

// Trailing NUL and space padding is cut off, NULs inside become spaces, and the Windows-1251 bytes
// are decoded for printing: a car field "1234" followed by four NULs prints as "1234".
template <std::size_t N>
std::string field_text(const std::array<char, N> &f)
{
    std::string s(f.begin(), f.end());
    while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
        s.pop_back();
    for (char &c : s)
        if (c == '\0') c = ' ';
    QStringDecoder dec("windows-1251");
    return QString(dec.decode(QByteArray::fromStdString(s))).toStdString();
}

// The whole field is set to pad first and the text copied over its start; the text must fit in N
// bytes, which on_command checks before each call.
template <std::size_t N>
void put_field(std::array<char, N> &f, const std::string &text, char pad)
{
    f.fill(pad);
    std::copy(text.begin(), text.end(), f.begin());
}

} // namespace

const char *Console::help_text()
{
    return
        "Usage: zire-console-sim [options]\n"
        "Stands in for the operator console: opens a pseudo-terminal, links it as\n"
        "<data folder>/ports/COMn and answers the console protocol on it.\n"
        "When it answers it prints one line: ready COMn <device>\n"
        "\n"
        "Options:\n"
        "  --port COMn          port name of the link (default COM1)\n"
        "  --address N          console address, 0..65535 (default 1)\n"
        "  --no-checksum        frames carry no checksum byte in either direction\n"
        "  --no-density-meter   version 1 console: records carry no density\n"
        "  --seed N             seed of the measured values (default 1)\n"
        "  --script FILE        run the commands of FILE first (wait MS pauses)\n"
        "  --ignore-eof         keep running when standard input ends\n"
        "  --help               this text\n"
        "\n"
        "Commands on standard input, one a line, one answer line each:\n"
        "  measure [N ...]      the dipstick measures every written record, or those listed\n"
        "  add CAR TYPE CODE    a tank car measured in the yard (operator task only)\n"
        "  result N LEVEL TEMP DENSITY\n"
        "                       record N measured now with these figures, in tenths\n"
        "  mode wrong|bad-format|normal\n"
        "                       every answer carries status 0xFF, 0xFE, or is normal\n"
        "  fault drop [N]       no answer to the next N polls and link checks (default 1)\n"
        "  fault split [MS]     the next answer in two pieces, MS apart (default 300)\n"
        "  fault checksum       the next answer with a wrong checksum\n"
        "  clock invalid        the clock is lost: measurements carry day 0, month 0, year 0\n"
        "  unplug SECONDS       pull the cable: the line is hung up, and after SECONDS\n"
        "                       (decimals allowed) the link leads to a new pseudo-terminal;\n"
        "                       task, records and parameters stay\n"
        "  state                task, records, results, parameters, faults and cable in one line\n"
        "  frames               the data frames received since the last \"frames\", in hex\n"
        "  received             how many data frames came in since the start\n"
        "  wait MS              pause the commands that follow (for scripts)\n"
        "  help                 the list of commands\n"
        "  quit                 remove the link and end\n"
        "\n"
        "Answers start with \"ok\" or \"error\"; blank lines and lines starting with #\n"
        "get no answer. Measured values are drawn from the seed: fill height from the\n"
        "tank-car type (boiler 2800, 3000 or 3200 mm, 86..97 % full), temperature\n"
        "-30..+35 C, density from the product code (code mod 3: 0 petrol 725-755,\n"
        "1 diesel 825-850, 2 kerosene 785-805 kg/m3 at 15 C, less when warmer).\n";
}

// The generator is seeded from the options, so the same seed and the same commands draw the same
// values.
Console::Console(const Options &options)
    : opt_(options), rng_(options.seed)
{
    // The version byte is 0 with a density meter and 1 without, the "version 1 console" of
    // --no-density-meter.
    version_ = opt_.density_meter ? 0 : 1;
}

// Returns a value in lo..hi inclusive, for example one of 111 values for draw(860, 970); hi must
// not be below lo.
std::uint32_t Console::draw(std::uint32_t lo, std::uint32_t hi)
{
    // Plain modulo keeps the values the same with every standard library.
    return lo + rng_() % (hi - lo + 1);
}

// Eight bytes: four fixed ones, the console address high byte first, the command and the status.
// Address 258 gives the bytes 0x01 0x02.
Bytes Console::header(std::uint8_t command, std::uint8_t status) const
{
    return {0x23, 0x24, 0x25, 0x26,
            std::uint8_t(opt_.address >> 8), std::uint8_t(opt_.address & 0xFF),
            command, status};
}

// A six-byte frame whose third byte is not kDataFrame is a control frame: a link check is echoed
// at once, and a poll gets the held answer. Other control codes get nothing. Every other frame is
// handled as data and never answered directly; its result is held for the next poll.
std::optional<Answer> Console::on_frame(const Bytes &frame)
{
    if (frame.size() == 6 && frame[2] != kDataFrame) {
        const std::uint8_t code = frame[2];
        if (code != kLinkCheckFrame && code != kPollFrame)
            return std::nullopt;
        // A pending drop fault swallows link checks and polls alike, one per frame, until its
        // count reaches zero.
        if (drop_ > 0) {
            --drop_;
            return std::nullopt;
        }
        if (code == kLinkCheckFrame)
            return Answer{frame, {}, 0};
        // A poll with no held answer gets no reply.
        if (!held_)
            return std::nullopt;
        return deliver(frame[3]);
    }

    // Any data frame replaces the answer held for the poll, also one meant
    // for another console: that one's poll is not ours to answer.
    held_.reset();
    // Only the last received_limit data frames are kept for the "frames" command, the oldest
    // dropped first; received_total_ counts every one.
    if (received_.size() >= received_limit)
        received_.erase(received_.begin());
    received_.push_back(frame);
    ++received_total_;
    // Shorter frames are logged but get nothing, since the address and command bytes read below
    // would not exist.
    if (frame.size() < kFrameHead + kPayloadHeader + 1 + 1)
        return std::nullopt;
    // The address is big-endian in bytes 9 and 10; a frame for another console leaves nothing
    // held, because the held answer was cleared above.
    const int address = frame[9] << 8 | frame[10];
    if (address != opt_.address)
        return std::nullopt;

    const std::uint8_t command = frame[11];
    // In the wrong and bad-format modes, every command addressed here gets only a header with that
    // mode's status, before any length or checksum test.
    if (mode_ == Mode::Wrong) {
        held_ = header(command, kStatusWrongMode);
        return std::nullopt;
    }
    if (mode_ == Mode::BadFormat) {
        held_ = header(command, kStatusBadFormat);
        return std::nullopt;
    }

    // The frame ends in one byte, or two when a checksum sits just before it; the payload is what
    // lies between the head and that tail.
    const std::size_t tail = opt_.with_checksum ? 2 : 1;
    const std::size_t length = frame.size() - kFrameHead - tail;
    // Each command has a fixed request length. An unknown command (negative length), any other
    // length or a wrong checksum is held as a bad-format answer.
    const int expected = request_payload_length(command);
    if (expected < 0 || length != std::size_t(expected)
        || (opt_.with_checksum && frame[kFrameHead + length] != checksum(&frame[kFrameHead], length))) {
        held_ = header(command, kStatusBadFormat);
        return std::nullopt;
    }
    // The answer is built now and held until the next poll; any later data frame replaces it.
    held_ = execute(command, Bytes(frame.begin() + kFrameHead, frame.begin() + kFrameHead + long(length)));
    return std::nullopt;
}

// Wraps the held answer in a reply frame carrying the poll's power byte, then applies one-shot
// faults. The held answer is not cleared, so a repeated poll gets it again.
Answer Console::deliver(std::uint8_t power)
{
    Bytes f = reply_frame(power, *held_, opt_.with_checksum);
    if (bad_checksum_ && opt_.with_checksum) {
        // The checksum is the byte second from the end; XOR with 0xFF always changes it, so the
        // checksum is sure to be wrong.
        f[f.size() - 2] ^= 0xFF;
        bad_checksum_ = false;
    }
    Answer a;
    if (split_ms_ >= 0) {
        // The first piece must not look complete, however many 0x0D bytes
        // the payload has before the middle.
        std::size_t cut = f.size() / 2;
        // A 20-byte frame is cut at 10; if byte 9 is kEnd the cut moves to 9 and so on, but never
        // below 1, so neither piece is empty.
        while (cut > 1 && f[cut - 1] == kEnd)
            --cut;
        a.first.assign(f.begin(), f.begin() + long(cut));
        a.second.assign(f.begin() + long(cut), f.end());
        a.second_delay_ms = split_ms_;
        split_ms_ = -1;
    } else {
        a.first = std::move(f);
    }
    return a;
}

Bytes Console::execute(std::uint8_t command, const Bytes &p)
{
    // Every answer starts with a kStatusDone header. Request bytes are read from p at fixed
    // offsets from 8, and the length test in on_frame guarantees that they exist.
    Bytes r = header(command, kStatusDone);
    switch (command) {
    // Returns the parameters: dipstick high byte first, then channel, power and version, the same
    // fields that 0x41 writes.
    case 0x40:
        r.insert(r.end(), {std::uint8_t(dipstick_ >> 8), std::uint8_t(dipstick_ & 0xFF), channel_, power_, version_});
        return r;
    case 0x41:
        dipstick_ = std::uint16_t(p[8] << 8 | p[9]);
        channel_ = p[10];
        power_ = p[11];
        version_ = p[12];
        return r;
    case 0x43:
        // The measured count is sent in one byte.
        r.insert(r.end(), {task_type_, std::uint8_t(task_number_ >> 8), std::uint8_t(task_number_ & 0xFF),
                           std::uint8_t(measured_count())});
        return r;
    case 0x44:
        // Every write of the attributes starts the task afresh; all zeros
        // leave the console empty.
        task_type_ = p[8];
        task_number_ = std::uint16_t(p[9] << 8 | p[10]);
        task_count_ = p[11];
        // records_ becomes task_count_ blank records, so every earlier written or measured record
        // is lost.
        records_.assign(task_count_, Record{});
        return r;
    case 0x46: {
        const std::size_t n = p[8];
        // Record numbers count from 1; 0 or a number past the end gets a bad-format header.
        if (n < 1 || n > records_.size())
            return header(command, kStatusBadFormat);
        const Record &rec = records_[n - 1];
        // Temperature travels as a sign byte, whole degrees and the tenth: -123 goes out as 1, 12,
        // 3. Density in tenths is sent as a 16-bit whole part and a tenth: 7483 becomes 0x02 0xEC,
        // then 3.
        const int t = rec.temperature < 0 ? -rec.temperature : rec.temperature;
        r.push_back(std::uint8_t(n));
        // An unmeasured record sends a zero flag with a zero time and date.
        if (rec.measured)
            r.insert(r.end(), {1, rec.hh, rec.nn, rec.dd, rec.mm, rec.yy});
        else
            r.insert(r.end(), {0, 0, 0, 0, 0, 0});
        r.push_back(0);
        r.insert(r.end(), rec.car.begin(), rec.car.end());
        r.insert(r.end(), rec.type.begin(), rec.type.end());
        r.insert(r.end(), rec.product.begin(), rec.product.end());
        r.insert(r.end(), {std::uint8_t(rec.level >> 8), std::uint8_t(rec.level & 0xFF), 0,
                           std::uint8_t(rec.temperature < 0 ? 1 : 0), std::uint8_t(t / 10), std::uint8_t(t % 10),
                           std::uint8_t((rec.density / 10) >> 8), std::uint8_t((rec.density / 10) & 0xFF),
                           std::uint8_t(rec.density % 10)});
        return r;
    }
    case 0x47: {
        const std::size_t n = p[8];
        // Writing needs a task, and n is checked against task_count_, so records appended by "add"
        // beyond that count cannot be written here.
        if (task_type_ == 0 || n < 1 || n > task_count_)
            return header(command, kStatusBadFormat);
        Record &rec = records_[n - 1];
        // A write clears any earlier measurement of that record.
        rec = Record{};
        rec.written = true;
        // The car number is payload bytes 16..23, the type 24..27 and the product 28..31.
        std::copy(p.begin() + 16, p.begin() + 24, rec.car.begin());
        std::copy(p.begin() + 24, p.begin() + 28, rec.type.begin());
        std::copy(p.begin() + 28, p.begin() + 32, rec.product.begin());
        r.push_back(std::uint8_t(n));
        return r;
    }
    case 0x49: {
        const int hh = p[8], nn = p[9], dd = p[10], mm = p[11], yy = p[12];
        // Only the single fields are range-checked, so day 31 passes in any month and mktime moves
        // the date on.
        if (hh > 23 || nn > 59 || dd < 1 || dd > 31 || mm < 1 || mm > 12 || yy > 99)
            return header(command, kStatusBadFormat);
        std::tm t{};
        t.tm_hour = hh;
        t.tm_min = nn;
        t.tm_mday = dd;
        t.tm_mon = mm - 1;
        t.tm_year = 100 + yy;
        t.tm_isdst = -1;
        // Only the offset from now() is kept, so the console clock keeps running. Years count from
        // 2000 (tm_year 100 plus yy), and setting the clock ends a lost-clock state.
        clock_offset_ = std::mktime(&t) - now();
        clock_lost_ = false;
        return r;
    }
    }
    return header(command, kStatusBadFormat);
}

// A lost clock shows the time since the loss as hours and minutes. tm_mon is -1 and tm_year 100,
// so the month (+1) and the year (mod 100) come out as 0 for callers.
std::tm Console::console_time() const
{
    std::tm t{};
    if (clock_lost_) {
        const std::time_t since = now() - lost_at_;
        t.tm_hour = int(since / 3600 % 24);
        t.tm_min = int(since / 60 % 60);
        t.tm_mday = 0;
        t.tm_mon = -1;
        t.tm_year = 100;
        return t;
    }
    const std::time_t at = now() + clock_offset_;
    localtime_r(&at, &t);
    return t;
}

// Stamps the record with the console time, then draws level, temperature and density, all in
// tenths.
void Console::measure(Record &r)
{
    const std::tm t = console_time();
    r.measured = true;
    r.hh = std::uint8_t(t.tm_hour);
    r.nn = std::uint8_t(t.tm_min);
    r.dd = std::uint8_t(t.tm_mday);
    r.mm = std::uint8_t(t.tm_mon + 1);
    r.yy = std::uint8_t(t.tm_year % 100);

    // Boiler diameter by the tank-car type; a loaded car is filled near the top.
    unsigned type_sum = 0;
    for (char c : r.type)
        type_sum += static_cast<unsigned char>(c);
    static const std::uint32_t diameters[] = {28000, 30000, 32000};
    // The type bytes' sum mod 3 picks a boiler of 2800, 3000 or 3200 mm, filled 86..97 %: 30000 *
    // 900 / 1000 gives 27000, that is 2700.0 mm.
    r.level = std::uint16_t(diameters[type_sum % 3] * draw(860, 970) / 1000);

    // Ambient of the day with a spread between cars.
    r.temperature = std::clamp(ambient_ + int(draw(0, 60)) - 30, -300, 350);

    if (!opt_.density_meter) {
        r.density = 0;
        return;
    }
    // The product code is the field's digits read as a number, other characters skipped: "0095"
    // gives 95, and 95 mod 3 = 2 picks 785.0..805.0.
    unsigned code = 0;
    for (char c : r.product)
        if (c >= '0' && c <= '9')
            code = code * 10 + unsigned(c - '0');
    static const std::uint32_t lo[] = {7250, 8250, 7850};
    static const std::uint32_t hi[] = {7550, 8500, 8050};
    const int at15 = int(draw(lo[code % 3], hi[code % 3]));
    // About 0.7 kg/m3 lighter per degree above 15 C.
    r.density = at15 - 7 * (r.temperature - 150) / 10;
}

int Console::measured_count() const
{
    return int(std::count_if(records_.begin(), records_.end(), [](const Record &r) { return r.measured; }));
}

// Builds the whole state on one line: the clock as hh:mm dd.mm.yy, or lost(hh:mm); each record as
// car/type/product with its measured figures in tenths; an unwritten record as "-".
std::string Console::state_line() const
{
    std::ostringstream s;
    char buf[64];
    s << "state mode=" << (mode_ == Mode::Normal ? "normal" : mode_ == Mode::Wrong ? "wrong" : "bad-format");
    s << " address=" << opt_.address << " checksum=" << (opt_.with_checksum ? "on" : "off");
    const std::tm t = console_time();
    if (clock_lost_)
        std::snprintf(buf, sizeof buf, "lost(%02d:%02d)", t.tm_hour, t.tm_min);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d %02d.%02d.%02d", t.tm_hour, t.tm_min, t.tm_mday, t.tm_mon + 1,
                      t.tm_year % 100);
    s << " clock=" << buf;
    s << " params=" << dipstick_ << "," << int(channel_) << "," << int(power_) << "," << int(version_);
    if (task_type_ == 0)
        s << " task=none";
    else
        s << " task=" << int(task_type_) << "," << task_number_ << "," << int(task_count_);
    s << " measured=" << measured_count();
    s << " faults=drop:" << drop_ << ",split:" << (split_ms_ >= 0 ? "on" : "off")
      << ",checksum:" << (bad_checksum_ ? "on" : "off");
    s << " line=" << (unplugged_ ? "unplugged" : "plugged");
    s << " records=";
    if (records_.empty())
        s << "none";
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record &r = records_[i];
        s << (i ? "; " : "") << i + 1 << ":";
        if (!r.written) {
            s << "-";
            continue;
        }
        s << field_text(r.car) << "/" << field_text(r.type) << "/" << field_text(r.product);
        if (r.measured) {
            std::snprintf(buf, sizeof buf, " hf=%d t=%d p=%d at=%02d:%02d %02d.%02d.%02d", r.level, r.temperature,
                          r.density, r.hh, r.nn, r.dd, r.mm, r.yy);
            s << buf;
        }
    }
    return s.str();
}

// Returns the answer line, or an empty string for blank and # lines, which get no answer. A known
// command with the wrong number of words falls through to "unknown command".
std::string Console::on_command(const std::string &line)
{
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#')
        return {};
    const std::string &cmd = w[0];
    long n = 0;

    if (cmd == "measure") {
        if (task_type_ == 0)
            return "error the console holds no task";
        std::vector<std::size_t> which;
        // With no numbers, every written record is measured. Listed numbers must each name a
        // written record, or the command fails before anything is measured; a number given twice
        // is measured twice.
        if (w.size() == 1) {
            for (std::size_t i = 0; i < records_.size(); ++i)
                if (records_[i].written)
                    which.push_back(i);
            if (which.empty())
                return "error no record written";
        }
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (!to_int(w[i], 1, long(records_.size()), n) || !records_[std::size_t(n) - 1].written)
                return "error record " + w[i] + " not written";
            which.push_back(std::size_t(n) - 1);
        }
        // One ambient temperature per command, -25.0..+30.0 C in tenths.
        ambient_ = int(draw(0, 550)) - 250;
        for (std::size_t i : which)
            measure(records_[i]);
        return "ok measured " + std::to_string(which.size());
    }
    if (cmd == "result") {
        // Exact figures for one record, where a test needs them known.
        if (w.size() != 5)
            return "error usage: result N LEVEL TEMP DENSITY";
        if (task_type_ == 0)
            return "error the console holds no task";
        long level = 0, temperature = 0, density = 0;
        // A leading minus marks a cold reading, and only the digits after it are range-checked, so
        // "-0" gives 0 and a lone "-" is refused.
        const bool cold = w[3].size() > 1 && w[3][0] == '-';
        if (!to_int(w[1], 1, long(records_.size()), n) || !records_[std::size_t(n) - 1].written)
            return "error record " + w[1] + " not written";
        if (!to_int(w[2], 0, 65535, level) || !to_int(cold ? w[3].substr(1) : w[3], 0, 2559, temperature)
            || !to_int(w[4], 0, 655359, density))
            return "error LEVEL 0..65535, TEMP -2559..2559 and DENSITY 0..655359, in tenths";
        Record &r = records_[std::size_t(n) - 1];
        // measure stamps the time and draws values, which the given figures then replace; without
        // a density meter, density stays 0.
        measure(r);
        r.level = std::uint16_t(level);
        r.temperature = int(cold ? -temperature : temperature);
        r.density = opt_.density_meter ? int(density) : 0;
        return "ok result " + w[1];
    }
    if (cmd == "add") {
        if (w.size() != 4)
            return "error usage: add CAR TYPE CODE";
        if (task_type_ != 2)
            return "error add needs an operator task (type 2)";
        // Fields are converted before their lengths are checked, so the limits count Windows-1251
        // bytes, one per Cyrillic letter.
        const auto car = to_line_text(w[1]), type = to_line_text(w[2]), code = to_line_text(w[3]);
        if (!car || !type || !code)
            return "error CAR, TYPE and CODE take only letters of Windows-1251";
        if (car->size() > 8 || type->size() > 4 || code->size() > 4)
            return "error CAR has at most 8 characters, TYPE and CODE at most 4";
        // At most 255 records, since a record number travels in one byte.
        if (records_.size() >= 255)
            return "error the task is full";
        Record r;
        r.written = true;
        // The car and product are padded with NUL and the type with spaces, the same padding
        // field_text strips again.
        put_field(r.car, *car, '\0');
        put_field(r.type, *type, ' ');
        put_field(r.product, *code, '\0');
        ambient_ = int(draw(0, 550)) - 250;
        measure(r);
        records_.push_back(r);
        return "ok added " + std::to_string(records_.size());
    }
    if (cmd == "mode" && w.size() == 2) {
        if (w[1] == "wrong") mode_ = Mode::Wrong;
        else if (w[1] == "bad-format") mode_ = Mode::BadFormat;
        else if (w[1] == "normal") mode_ = Mode::Normal;
        else return "error usage: mode wrong|bad-format|normal";
        return "ok mode " + w[1];
    }
    if (cmd == "fault" && w.size() >= 2) {
        if (w[1] == "drop" && w.size() <= 3) {
            n = 1;
            // The drop count may be 0..1000000; "fault drop 0" cancels any pending drop.
            if (w.size() == 3 && !to_int(w[2], 0, 1000000, n))
                return "error usage: fault drop N";
            drop_ = int(n);
            return "ok fault drop " + std::to_string(drop_);
        }
        if (w[1] == "split" && w.size() <= 3) {
            n = 300;
            // Any value from 0 up arms the split, 0 with no delay; only -1, set after one split,
            // leaves it off.
            if (w.size() == 3 && !to_int(w[2], 0, 60000, n))
                return "error usage: fault split [MS]";
            split_ms_ = int(n);
            return "ok fault split " + std::to_string(split_ms_);
        }
        if (w[1] == "checksum" && w.size() == 2) {
            if (!opt_.with_checksum)
                return "error answers carry no checksum (--no-checksum)";
            bad_checksum_ = true;
            return "ok fault checksum";
        }
        return "error usage: fault drop N | fault split [MS] | fault checksum";
    }
    if (cmd == "clock" && w.size() == 2 && w[1] == "invalid") {
        clock_lost_ = true;
        lost_at_ = now();
        return "ok clock invalid";
    }
    if (cmd == "state" && w.size() == 1)
        return state_line();
    if (cmd == "received" && w.size() == 1)
        return "ok received " + std::to_string(received_total_);
    if (cmd == "frames" && w.size() == 1) {
        // Prints each logged frame in hex, the first after ":" and the rest after ";", for example
        // "ok frames 2: 23 24; 23 24". The log is then emptied, so the next call shows only newer
        // frames.
        std::string out = "ok frames " + std::to_string(received_.size());
        char hex[4];
        for (std::size_t i = 0; i < received_.size(); ++i) {
            out += i ? ";" : ":";
            for (std::uint8_t b : received_[i]) {
                std::snprintf(hex, sizeof hex, " %02X", b);
                out += hex;
            }
        }
        received_.clear();
        return out;
    }
    if (cmd == "help")
        return "ok commands: measure [N ...], result N LEVEL TEMP DENSITY, add CAR TYPE CODE, mode wrong|bad-format|normal, "
               "fault drop [N], fault split [MS], fault checksum, clock invalid, unplug SECONDS, state, frames, received, wait MS, help, quit";
    if (cmd == "quit" && w.size() == 1) {
        quit_ = true;
        return "ok quit";
    }
    return "error unknown command: " + line;
}

} // namespace zire::sim
