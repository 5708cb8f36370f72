// Console protocol: frames, checksum, request routines and the decoded replies.
//
// Every routine here works on the one process-wide exchange (exchange.h):
// a request routine builds its frame and queues it, the caller's timer then
// calls exchange_step() until the status says 3, and the caller reads Err,
// ErrPO and the reply named for its command from the driver.
#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <variant>

namespace zire {

// Frame codes.
constexpr quint8 frame_data = 0x02;
constexpr quint8 frame_poll = 0x05;
constexpr quint8 frame_link_check = 0x07;

// Status byte values of a reply (ExchangeStatus::ErrPO).
constexpr int status_done = 0;
constexpr int status_wrong_mode = 255;
constexpr int status_bad_format = 254;

// State and result of the current exchange; the driver holds the one instance.
struct ExchangeStatus {
    qint32 TxLength = 0;    // length of the pending frame
    qint32 RxExpected = 0;  // expected length of the reply frame
    qint32 State = 0;       // 0 idle, 1 queued, 2 under way, 3 finished
    qint32 FrameCode = 0;   // frame code of the pending request
    qint32 Command = 0;     // command code of the pending data frame
    qint32 ErrPO = 0;       // status byte of the last reply that carried one
    qint32 Err = 0;         // 0 done, -1 no/malformed/refused answer, -2 no data, -3 checksum
};

// Decoded reply of 0x43, read the task attributes.
struct TaskAttributes {
    std::array<quint8, 12> raw {};  // the payload as received
    qint32 SDB = 0;   // database type of the task held; 0 = none
    qint32 NTTN = 0;  // number of that task
    qint32 NDB = 0;   // records measured so far
};

// Decoded reply of 0x40, read console parameters.
struct ConsoleParameters {
    qint32 N_MS = 0;     // dipstick number
    qint32 N_KANAL = 0;  // radio channel
    qint32 POWER = 0;    // transmitter power
    qint32 VERSPO = 0;   // console version: 0 = with a densitometer
};

// Decoded reply of 0x46, one record of the task. The texts are the console's
// Windows-1251 bytes, zero-terminated.
struct MeasuredRecord {
    quint8 Measured = 0;  // nonzero: the tank car has been measured
    quint8 HH = 0, NN = 0, DD = 0, MM = 0, YY = 0; // time and date of the measurement
    char NUM_TC[9] = {};  // tank-car number
    char TIP_TC[5] = {};  // tank-car type
    char CODENP[5] = {};  // product code
    qint32 HF = 0;        // fill height, tenths
    qint32 HW = 0;        // water level: the reply carries none, always 0
    qint32 T = 0;         // temperature, tenths of a degree
    qint32 P = 0;         // density, tenths
};

// The last decoded reply of each kind; each keeps its value until a later
// reply of its command replaces it.
struct ConsoleReplies {
    TaskAttributes task;
    ConsoleParameters parameters;
    MeasuredRecord record;
};

// One reply checked and decoded: its status byte (when its layout has one)
// and the record of its command.
struct DecodedReply {
    std::optional<int> status;
    std::variant<std::monostate, TaskAttributes, ConsoleParameters, MeasuredRecord> value;
};

// Checksum of a payload: XOR of the complements of its bytes; 0 without
// computing while settings.checksum_flag is nonzero.
quint8 frame_checksum(const quint8 *bytes, int count);

// Expected length of the reply frame to a command (6 for 0, a frame without
// payload), one byte less while the checksum flag is nonzero.
int reply_length(int command);

// Builds a frame around the payload into the transmit buffer, fills the status
// (TxLength, State 1, FrameCode, Command, Err 0) and restarts the exchange at
// its first step. Sends nothing. A payload longer than the buffer allows is cut.
void queue_frame(quint8 frame_code, const quint8 *payload, int length);
// How many requests were queued so far: a window's timer compares it with
// the count after its own request to tell whether the line is still its own.
quint64 queued_exchange_count();
// Builds the poll frame 55 56 05 P 00 0D in the transmit buffer; Err = 0.
void poll_frame();
// Checks and decodes a reply frame by the command code of its request;
// nothing on a checksum mismatch. Changes no state: the driver keeps what it returns.
std::optional<DecodedReply> decode_reply(int command, const quint8 *frame);

// Request routines, one per command (its code in the comment); each queues
// its request and sends nothing.
void request_link_check();          // frame 0x07: is a console there
void request_console_parameters();  // 0x40 -> last_replies().parameters
// 0x41: the dipstick the console works with: number, radio channel, power, console version.
void request_write_parameters(quint16 dipstick_number, quint8 n_kanal, quint8 power, quint8 verspo);
void request_task_attributes();     // 0x43: the task held -> last_replies().task
// 0x44: the task's database type, number and record count; 0,0,0 clears the console.
void request_write_task_attributes(quint8 tip_bd, quint16 task_number, quint8 kol_tc);
void request_record(quint8 n);      // 0x46: record n (from 1) -> last_replies().record
// 0x47: write record n. The texts are converted to Windows-1251 and cut to
// their fields: the tank-car number to 8 bytes and the product code to 4,
// both padded with 0x00; the type to 4 bytes padded with spaces. Pass the
// values trimmed: blanks that a char(n) column adds would be sent as they are.
void request_write_record(quint8 n, const QString &num_tc, const QString &tip_tc, const QString &codenp);
void request_set_clock();           // 0x49: the console clock from the PC clock
void request_set_clock(const QDateTime &now);

} // namespace zire
