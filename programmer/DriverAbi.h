/* The contract between the program and a programmer driver library.
 *
 * A driver library is a shared object that exports exactly one C function, DriverExportByOrdinal.
 * The program never binds an entry point by its symbol name: it asks for each ordinal below and casts
 * the answer to the matching signature. Every int32_t result is non-zero for success and 0 for
 * failure, except OpenDevice's, which is a handle or -1.
 *
 * This header is plain C so that driver libraries written in C can include it too. */
#ifndef VELLCREST_DRIVER_ABI_H
#define VELLCREST_DRIVER_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DRIVER_EXPORT_SYMBOL "DriverExportByOrdinal"

enum {
    DRIVER_ORDINAL_CLOSE_DEVICE = 5,
    DRIVER_ORDINAL_OPEN_DEVICE = 28,
    DRIVER_ORDINAL_READ_EEPROM = 35,
    DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY = 45,
    DRIVER_ORDINAL_SET_STREAM_MODE = 51,
    DRIVER_ORDINAL_SPI_TRANSFER = 57,
    DRIVER_ORDINAL_WRITE_EEPROM = 62
};

/* Optional entry points, from ordinal 100 up: a library may leave them out (DriverExportByOrdinal gives
 * null) and the program then does without. */
enum {
    /* The programmer's own clock in microseconds. An emulated programmer whose time does not pass at the
     * pace of the host's offers it, and the program then times its operations (elapsed time, speed,
     * time-outs) on it. The USB driver does not offer it. */
    DRIVER_ORDINAL_CURRENT_TIME_US = 100,
    /* SpiBatch: a list of chip-select framed SPI frames and status polls run as one exchange, so a page
     * program (write enable, page program, wait for the end) costs one USB round trip or less instead
     * of three or more. See the step list below. */
    DRIVER_ORDINAL_SPI_BATCH = 101,
    /* Microwire (93-series EEPROMs). The CH341A has no engine for it, so a driver clocks it on the pins.
     * One instruction under chip select: the start bit, the two opcode bits, the address bits, and for
     * READ one data word in, for WRITE and WRAL one data word out; chip select falls at its end, which
     * starts the write cycle of a programming instruction. */
    DRIVER_ORDINAL_MICROWIRE_TRANSFER = 102,
    /* Raises chip select and samples DO until the chip reports ready (DO high), then lowers it again.
     * Fails when DO is still low after the time-out (milliseconds on the programmer's clock). */
    DRIVER_ORDINAL_MICROWIRE_WAIT_READY = 103,
    /* Reads `length` bytes from byte `address` (both whole words) with one READ instruction per word,
     * in as few exchanges as the programmer takes. */
    DRIVER_ORDINAL_MICROWIRE_READ = 104,
    /* ListDevices: the programmers present, so a user with several can pick one by its device index.
     * A library without it serves one programmer, device index 0. */
    DRIVER_ORDINAL_LIST_DEVICES = 105,
    /* WriteEepromPages: WriteEeprom's arguments, result and page pieces (the largest page every part of
     * the model's size shares, never across one), with several page writes to one USB exchange: between
     * two of them the programmer itself waits the longest write cycle the parts' data sheets give, and
     * checks each page's device byte. A page the part refused (still busy) is sent again after
     * acknowledge polling; the call returns once the part acknowledges after the last page, as
     * WriteEeprom does. Signature: DriverWriteEepromFn. */
    DRIVER_ORDINAL_WRITE_EEPROM_PAGES = 107
};

/* One programmer in the answer of ListDevices. `path` says where it is plugged in (for USB the bus and
 * port path, "1-2.3"); `serial` is its serial number, "" when it has none. Both NUL-terminated. */
#define DRIVER_DEVICE_PATH_SIZE 64u
#define DRIVER_DEVICE_SERIAL_SIZE 64u
typedef struct DriverDeviceInfo {
    uint32_t index;
    char path[DRIVER_DEVICE_PATH_SIZE];
    char serial[DRIVER_DEVICE_SERIAL_SIZE];
} DriverDeviceInfo;
/* The most devices the program asks about. */
#define DRIVER_MAX_DEVICES 32u

/* The `format` argument of the Microwire calls: the address bits of an instruction (1 to 16) in bits 4-0,
 * and DRIVER_MICROWIRE_ORG16 for a part organised in 16-bit words (else 8-bit words). A 16-bit word sits
 * in the buffer low byte first. */
#define DRIVER_MICROWIRE_ADDRESS_BITS_MASK 0x1Fu
#define DRIVER_MICROWIRE_ORG16 0x100u

/* The two opcode bits. Opcode 0 carries its sub-instruction in the two highest address bits. */
enum {
    DRIVER_MICROWIRE_EXTENDED = 0,
    DRIVER_MICROWIRE_WRITE = 1,
    DRIVER_MICROWIRE_READ = 2,
    DRIVER_MICROWIRE_ERASE = 3
};
enum {
    DRIVER_MICROWIRE_EWDS = 0,
    DRIVER_MICROWIRE_WRAL = 1,
    DRIVER_MICROWIRE_ERAL = 2,
    DRIVER_MICROWIRE_EWEN = 3
};

/* The step list of SpiBatch, `length` bytes at `steps`, run in order, each step under its own chip
 * select (the chip-select word of the call):
 *   DRIVER_BATCH_FRAME, length (2 bytes, little-endian, 1 to DRIVER_MAX_SPI_TRANSFER), the frame's
 *       bytes: exchanged in place, as SpiTransfer does.
 *   DRIVER_BATCH_POLL, status opcode, limit (2 bytes, 1 to 65535), wait (2 bytes, microseconds), a
 *       status byte: the driver reads the status register with the opcode until bit 0 clears, at most
 *       `limit` reads, the first about `wait` us after the preceding frame ended (the chip's expected
 *       busy time), and leaves the last status read in the status byte.
 * When a poll runs out with bit 0 still set, the steps after it are not run again and the call still
 * succeeds: the caller sees the busy bit in the status byte (set it to 0xFF before the call, so a poll
 * that never ran shows busy too). A driver may have sent the steps after a poll before it knew the
 * chip was ready, and sends them again once it is: a batch holds only frames that a busy chip ignores
 * and that may be repeated (write enable, page program of the same data, write disable, status reads).
 * The result is 0 when the list is malformed (nothing is sent), longer than DRIVER_MAX_SPI_BATCH, or
 * an exchange failed (the answers are then not to be trusted). */
enum { DRIVER_BATCH_FRAME = 0x01, DRIVER_BATCH_POLL = 0x02 };
#define DRIVER_BATCH_FRAME_HEADER 3u
#define DRIVER_BATCH_POLL_LENGTH 7u
#define DRIVER_MAX_SPI_BATCH 4096u

/* Device notification events the program acts on. */
enum { DRIVER_EVENT_REMOVED = 0, DRIVER_EVENT_ARRIVED = 3 };

typedef void (*DriverNotifyRoutine)(uint32_t event);

typedef void* (*DriverExportByOrdinalFn)(unsigned ordinal);
typedef int32_t (*DriverRegisterDeviceNotifyFn)(uint32_t index, const char* name,
                                                DriverNotifyRoutine routine);
typedef int32_t (*DriverOpenDeviceFn)(uint32_t index);
typedef void (*DriverCloseDeviceFn)(uint32_t index);
typedef int32_t (*DriverSetStreamModeFn)(uint32_t index, uint32_t mode);
typedef int32_t (*DriverSpiTransferFn)(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer);
// EEPROM model numbers: 0 = 24C01 ... 12 = 24C4096 (128 bytes << model); 13 = the 128 KiB class in the
// Microchip 24xx1025 layout (address bit 16 in device-byte bit 3, not bit 1). A driver without model 13
// fails the call, so such a part is never addressed in the other layout.
typedef int32_t (*DriverReadEepromFn)(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                                      uint8_t* buffer);
typedef uint64_t (*DriverCurrentTimeUsFn)(void);
typedef int32_t (*DriverMicrowireTransferFn)(uint32_t index, uint32_t format, uint32_t opcode,
                                             uint32_t address, uint8_t* word);
typedef int32_t (*DriverMicrowireWaitReadyFn)(uint32_t index, uint32_t timeoutMs);
typedef int32_t (*DriverMicrowireReadFn)(uint32_t index, uint32_t format, uint32_t address, uint32_t length,
                                         uint8_t* buffer);
typedef int32_t (*DriverWriteEepromFn)(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                                       uint8_t* buffer);
typedef int32_t (*DriverSpiBatchFn)(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* steps);
/* Fills up to `capacity` entries, in index order, and returns how many programmers are present (which
 * may be more than it filled). The device index is what OpenDevice takes; it stays the same while the
 * programmers stay plugged where they are. */
typedef uint32_t (*DriverListDevicesFn)(DriverDeviceInfo* devices, uint32_t capacity);

/* The largest SPI transfer the program ever makes: one USB write of 4096 bytes carries 3937 data bytes. */
#define DRIVER_MAX_SPI_TRANSFER 3937u

/* Every driver library defines this one function; null for an ordinal it does not export. */
void* DriverExportByOrdinal(unsigned ordinal);

#ifdef __cplusplus
}
#endif

#endif
