#pragma once
// The event-driven port component. Input goes into a buffer of InSize bytes,
// output through a buffer of OutSize bytes. While the GUI thread runs its
// loop it reads the line itself, as input comes; a dispatcher thread of its
// own drains the output, so output keeps draining while the GUI thread
// sleeps, and reads the input for it when the GUI thread has not read for a
// few tens of milliseconds (busy, or sleeping), in order, nothing lost.
// Data-available is reported through OnTrigger on the GUI thread; at most one
// such trigger is pending, and its data word is the count waiting when it runs.
//
//   platform::ComPort port;
//   port.setComNumber(1);                  // COM1 -> $COM1_DEVICE or /dev/ttyS0
//   port.OnTrigger = [](platform::ComPort& p, std::uint16_t msg, std::uint16_t,
//                       std::uint16_t count) {
//       if (msg == platform::ComPort::TriggerAvail)
//           consume(p.getBlock(buffer, count));  // or getChar() a byte
//   };
//   port.putString("hello");               // opens first (AutoOpen)

#include "comm/linesettings.h"
#include "text/exception.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ComPortError : public Exception {
public:
    using Exception::Exception;
};

class ComPort : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t TriggerAvail = 0x7E01;

    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override; // closes the port

    // 0: ask the user for the port at open (see PromptForPort).
    void setComNumber(int n);
    int comNumber() const;
    void setBaud(std::int32_t b);
    std::int32_t baud() const;
    void setParity(Parity p);
    Parity parity() const;
    void setDataBits(int n);
    int dataBits() const;
    void setStopBits(int n); // 1 or 2
    int stopBits() const;
    void setInSize(int n);
    int inSize() const;
    void setOutSize(int n);
    int outSize() const;
    void setAutoOpen(bool on);
    bool autoOpen() const;
    void setPromptForPort(bool on);
    bool promptForPort() const;

    // Opening raises DTR and RTS; a failure throws ComPortError.
    void setOpen(bool open);
    bool isOpen() const;

    // One byte from the input buffer; throws ComPortError when none waits.
    std::uint8_t getChar();
    // Up to `length` bytes from the input buffer in one take; returns how
    // many, 0 when none waits.
    int getBlock(void* data, int length);
    int charReady() const;
    // Queue bytes for output; waits while the output buffer is full. Opens
    // first when closed and AutoOpen is on; throws ComPortError otherwise.
    void putString(const AnsiString& s);
    void putBlock(const void* data, int length);
    int outBuffUsed() const; // 0 while closed
    int outBuffFree() const;
    // A write that finds no room for this long, or a wait for room that sees
    // the output not drain for this long, gives up with outputStallError().
    static constexpr std::chrono::seconds kOutputStallLimit{10};
    ComPortError outputStallError() const;

    // OnTrigger(component, message, trigger handle, data word); runs on the
    // GUI thread. Data available: message TriggerAvail, data = bytes waiting.
    std::function<void(ComPort&, std::uint16_t, std::uint16_t, std::uint16_t)> OnTrigger;

    // Asked at open when comNumber() == 0 and promptForPort(): returns the
    // port name or device to open, or nullopt for cancel (open then throws).
    using PortPrompt = std::function<std::optional<std::string>()>;
    static void setPortPrompt(PortPrompt prompt);

signals:
    void closedByDevice(); // the device went away

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    void deliverTrigger();
    void readOnGui();
    void resumeGuiReads();
    void deviceGone(std::uint64_t session);
    void ensureOpen();
    void closeLine();
    void applyIfOpen();
};

} // namespace platform
