// The serial port the console hangs on: a small interface and its termios implementation.
#pragma once
#include <QString>
#include <QtGlobal>

namespace zire {

// What the exchange driver needs from a serial line.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual bool is_open() const = 0;
    virtual void close() = 0;
    // Drop whatever waits in the input and output queues.
    virtual void purge() = 0;
    // Write all bytes; with wait_ms > 0, wait at most that long for them to
    // leave. Returns the count written.
    virtual int write(const quint8 *bytes, int length, int wait_ms) = 0;
    // Take what is already waiting, at most capacity bytes, without waiting
    // for more. Returns the count, 0 when nothing waits, -1 on a line error.
    virtual int read(quint8 *dest, int capacity) = 0;
    // True once the line has gone away under the open port (an adapter
    // pulled, the other end hung up): only opening the port again helps.
    virtual bool gone() { return false; }
};

// A tty on POSIX termios: raw 9600 8N1, no hardware or software handshake,
// non-blocking. The port name COMn is the link <data folder>/ports/COMn.
class TermiosPort final : public SerialPort {
public:
    TermiosPort() = default;
    ~TermiosPort() override;
    TermiosPort(const TermiosPort &) = delete;
    TermiosPort &operator=(const TermiosPort &) = delete;

    // Opens and sets up the port; false when the name is unusable, the
    // device cannot be opened, another program holds it, or it is no tty.
    bool open(const QString &port_name);
    bool is_open() const override { return fd_ >= 0; }
    void close() override;
    void purge() override;
    int write(const quint8 *bytes, int length, int wait_ms) override;
    int read(quint8 *dest, int capacity) override;
    // Also asks the descriptor whether it was hung up since the last call.
    bool gone() override;

    // Longest port name accepted, as the consoles table holds it.
    static constexpr int max_name_length = 10;
    // A name that may stand for a port: one entry of the ports folder.
    static bool valid_name(const QString &port_name);
    // Path the port name stands for.
    static QString device_path(const QString &port_name);

private:
    bool line_error();
    // Notes an errno of a failed call; true when it means the line is gone.
    bool note_failure(int error);
    int fd_ = -1;
    bool gone_ = false;
    quint64 error_count_ = 0;   // frame, parity, overrun and break counters seen so far
};

} // namespace zire
