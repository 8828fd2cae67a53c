#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// One bulk transfer of an exchange with the programmer. OUT: `length` bytes from `data` go to the
// chip. IN: up to `length` bytes arrive into `data`; the transfer ends early at a short packet, as a
// USB bulk read does, and `actual` says how many came.
struct TBulkTransfer {
    enum class TDirection { Out, In };

    TDirection direction = TDirection::Out;
    uint8_t* data = nullptr;
    std::size_t length = 0;
    std::size_t actual = 0;
};

enum class TOpenStatus {
    Opened,
    NotFound,     // no 1a86:5512 on the bus
    UartMode,     // only the board's UART identity 1a86:5523 is there
    NoPermission, // found, but the user may not open it
    Busy,         // another program holds the interface
    Failed,
};

// A programmer on the bus as the device list shows it: where it is plugged in ("1-2.3", bus and ports)
// and its serial number ("" when it has none).
struct TPresentProgrammer {
    std::string path;
    std::string serial;
};

struct TOpenResult {
    TOpenStatus status = TOpenStatus::Failed;
    std::string detail; // what went wrong, for the message on stderr
};

// Everything the driver needs from the USB side: opening the chosen programmer (device 0 unless
// Select says otherwise), exchanges on the bulk endpoints, the list of programmers present, and
// presence reports for hotplug. The libusb transport talks to the real programmer; tests put an
// interpreter of the command stream here instead.
class TCh341Transport {
public:
    // Called with true when a programmer arrives and false when one leaves, from whichever thread
    // handles the USB events (an Exchange's too): it must not block.
    using TPresenceSink = std::function<void(bool arrived)>;

    virtual ~TCh341Transport() = default;

    // Opens the chosen programmer and claims its interface, and only its; an open device is closed first.
    [[nodiscard]] virtual TOpenResult Open() = 0;
    virtual void Close() = 0;
    // Whether the chosen programmer could be opened now (used after an arrival, until udev has given
    // the user access). Leaves an open device alone.
    [[nodiscard]] virtual bool CanOpen() = 0;

    // The programmers in I2C/SPI mode on the bus, in device-index order: by bus and port path, so an
    // index names the same programmer while they stay plugged where they are.
    [[nodiscard]] virtual std::vector<TPresentProgrammer> Programmers() = 0;
    // The programmer Open and CanOpen mean from now on: the index-th of Programmers().
    void Select(uint32_t index) { selected_ = index; }
    [[nodiscard]] uint32_t Selected() const { return selected_; }

    // Submits every IN transfer, then every OUT transfer in order (so answers always have somewhere
    // to go), and waits until all have ended or the time-out has passed; what is left then is
    // cancelled and waited out before this returns. Should the USB stack never give a cancelled
    // transfer back, the wait still ends, and nothing it may write later reaches the caller's buffers.
    // True when every transfer ended without error and every OUT transfer went out whole. `actual` is
    // set either way.
    [[nodiscard]] virtual bool Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) = 0;

    // Starts reporting arrivals and departures to the sink; an empty sink stops it. Once a call that
    // stops it returns, the sink is not running and is not called again.
    virtual void Watch(TPresenceSink sink) = 0;

private:
    uint32_t selected_ = 0;
};
