/*
 * Loads the emulator library once through dlopen and fills TSimDriver's function pointers. The
 * driver ABI entries come through the export-by-ordinal function, and the control calls are looked
 * up by symbol name. The constructor throws std::runtime_error naming the first entry that cannot
 * be found. The helper methods build SPI frames for device 0 and send them through spiTransfer,
 * which overwrites the frame with the answer. For that to work, the device must be opened and put
 * in stream mode first, either by Start or by the caller as SimSession does. PageProgram and
 * AddressCommand send neither WREN nor a wait, so the caller sends 0x06 before them and WaitReady
 * after.
 */
#include "SimDriver.h"

#include <dlfcn.h>
#include <stdexcept>

namespace {

// RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
// dlerror's text instead of partway through a test.
void* LoadLibrary() {
    void* library = dlopen(CH341SIM_LIBRARY, RTLD_NOW);
    if (library == nullptr)
        throw std::runtime_error(std::string("cannot load ") + CH341SIM_LIBRARY + ": " + dlerror());
    return library;
}

// The cast trusts that TFunction matches the exported symbol's real signature; nothing checks it.
template <typename TFunction>
TFunction Bind(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("libch341sim.so does not export ") + name);
    return reinterpret_cast<TFunction>(symbol);
}

// A null pointer from the ordinal function means that ordinal is not exported, and the error names
// its number.
template <typename TFunction>
TFunction Entry(DriverExportByOrdinalFn exportByOrdinal, unsigned ordinal) {
    void* entry = exportByOrdinal(ordinal);
    if (entry == nullptr)
        throw std::runtime_error("libch341sim.so exports no ordinal " + std::to_string(ordinal));
    return reinterpret_cast<TFunction>(entry);
}

// Opcode followed by a 24-bit big-endian address, with bits above 23 dropped; for example, 0x1800
// gives {opcode, 0x00, 0x18, 0x00}.
std::vector<uint8_t> AddressFrame(uint8_t opcode, uint32_t address) {
    return {opcode, static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address)};
}

} // namespace

// exportByOrdinal has to be bound before any Entry call, because each one goes through it. The
// handle is not kept, so the library is never closed.
TSimDriver::TSimDriver() {
    // The library stays loaded for the life of the process, as the program keeps its driver.
    void* library = LoadLibrary();
    exportByOrdinal = Bind<DriverExportByOrdinalFn>(library, DRIVER_EXPORT_SYMBOL);
    registerDeviceNotify =
        Entry<DriverRegisterDeviceNotifyFn>(exportByOrdinal, DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY);
    openDevice = Entry<DriverOpenDeviceFn>(exportByOrdinal, DRIVER_ORDINAL_OPEN_DEVICE);
    closeDevice = Entry<DriverCloseDeviceFn>(exportByOrdinal, DRIVER_ORDINAL_CLOSE_DEVICE);
    setStreamMode = Entry<DriverSetStreamModeFn>(exportByOrdinal, DRIVER_ORDINAL_SET_STREAM_MODE);
    spiTransfer = Entry<DriverSpiTransferFn>(exportByOrdinal, DRIVER_ORDINAL_SPI_TRANSFER);
    readEeprom = Entry<DriverReadEepromFn>(exportByOrdinal, DRIVER_ORDINAL_READ_EEPROM);
    writeEeprom = Entry<DriverWriteEepromFn>(exportByOrdinal, DRIVER_ORDINAL_WRITE_EEPROM);
    currentTimeUs = Entry<DriverCurrentTimeUsFn>(exportByOrdinal, DRIVER_ORDINAL_CURRENT_TIME_US);
    listDevices = Entry<DriverListDevicesFn>(exportByOrdinal, DRIVER_ORDINAL_LIST_DEVICES);
    configure = Bind<decltype(configure)>(library, "ch341sim_configure");
    controlDevice = Bind<decltype(controlDevice)>(library, "ch341sim_control_device");
    lastError = Bind<decltype(lastError)>(library, "ch341sim_last_error");
    plug = Bind<decltype(plug)>(library, "ch341sim_plug");
    unplug = Bind<decltype(unplug)>(library, "ch341sim_unplug");
    isPlugged = Bind<decltype(isPlugged)>(library, "ch341sim_is_plugged");
    flushEvents = Bind<decltype(flushEvents)>(library, "ch341sim_flush_events");
    flashStatus = Bind<decltype(flashStatus)>(library, "ch341sim_flash_status");
    flashRead = Bind<decltype(flashRead)>(library, "ch341sim_flash_read");
    flashWrite = Bind<decltype(flashWrite)>(library, "ch341sim_flash_write");
    eepromSize = Bind<decltype(eepromSize)>(library, "ch341sim_eeprom_size");
    eepromRead = Bind<decltype(eepromRead)>(library, "ch341sim_eeprom_read");
    eepromWrite = Bind<decltype(eepromWrite)>(library, "ch341sim_eeprom_write");
    getStats = Bind<decltype(getStats)>(library, "ch341sim_get_stats");
    resetStats = Bind<decltype(resetStats)>(library, "ch341sim_reset_stats");
    followWallTime = Bind<decltype(followWallTime)>(library, "ch341sim_follow_wall_time");
    nowUs = Bind<decltype(nowUs)>(library, "ch341sim_now_us");
}

// configure reports failure by returning 0 and lastError supplies the reason; openDevice fails
// with -1. The stream-mode result is not checked.
void TSimDriver::Start(const std::string& iniText) {
    if (configure(iniText.c_str()) == 0)
        throw std::runtime_error(std::string("ch341sim_configure: ") + lastError());
    if (openDevice(0) == -1)
        throw std::runtime_error("OpenDevice failed");
    setStreamMode(0, 0x81);
}

// The frame is taken by value, so the caller's copy stays unchanged while spiTransfer overwrites
// this one; a return of 0 counts as failure.
std::vector<uint8_t> TSimDriver::Transfer(std::vector<uint8_t> frame) {
    if (spiTransfer(0, 0x80, static_cast<uint32_t>(frame.size()), frame.data()) == 0)
        throw std::runtime_error("SpiTransfer failed");
    return frame;
}

// RDSR followed by two filler bytes; the status is the answer's second byte.
uint8_t TSimDriver::Status() {
    return Transfer({0x05, 0x00, 0x00})[1];
}

// Each loop pass is one RDSR. If the busy bit clears on the third poll the result is 2, and a
// limit of 0 returns -1 without polling.
int TSimDriver::WaitReady(int limit) {
    for (int busy = 0; busy < limit; ++busy) {
        if ((Status() & 0x01) == 0)
            return busy;
    }
    return -1;
}

// Four header bytes plus length 0xFF fillers; a length of 0x800 sends 0x804 bytes, and only those
// after the header are returned.
std::vector<uint8_t> TSimDriver::Read(uint32_t address, uint32_t length) {
    std::vector<uint8_t> frame = AddressFrame(0x03, address);
    frame.resize(4 + length, 0xFF);
    frame = Transfer(frame);
    return {frame.begin() + 4, frame.end()};
}

// The answer to the data bytes is discarded.
void TSimDriver::PageProgram(uint32_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> frame = AddressFrame(0x02, address);
    frame.insert(frame.end(), data.begin(), data.end());
    Transfer(frame);
}

// For commands that carry an address but no data, such as the 0x20 sector erase.
void TSimDriver::AddressCommand(uint8_t opcode, uint32_t address) {
    Transfer(AddressFrame(opcode, address));
}

// Starts from a zeroed struct, which getStats fills.
Ch341SimStats TSimDriver::Stats() {
    Ch341SimStats stats{};
    getStats(&stats);
    return stats;
}
