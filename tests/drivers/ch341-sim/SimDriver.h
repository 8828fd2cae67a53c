#pragma once

#include "DriverAbi.h"
#include "ch341sim.h"

#include <cstdint>
#include <string>
#include <vector>

// libch341sim.so loaded the way the program loads a driver: dlopen, then every entry point through
// DriverExportByOrdinal. The control calls are bound by name. Also carries small SPI helpers that send
// the frames the program sends.
class TSimDriver {
public:
    TSimDriver();

    DriverExportByOrdinalFn exportByOrdinal = nullptr;
    DriverRegisterDeviceNotifyFn registerDeviceNotify = nullptr;
    DriverOpenDeviceFn openDevice = nullptr;
    DriverCloseDeviceFn closeDevice = nullptr;
    DriverSetStreamModeFn setStreamMode = nullptr;
    DriverSpiTransferFn spiTransfer = nullptr;
    DriverReadEepromFn readEeprom = nullptr;
    DriverWriteEepromFn writeEeprom = nullptr;
    DriverCurrentTimeUsFn currentTimeUs = nullptr; // the optional clock entry point
    DriverListDevicesFn listDevices = nullptr;     // optional: the programmers present

    decltype(&ch341sim_configure) configure = nullptr;
    decltype(&ch341sim_last_error) lastError = nullptr;
    decltype(&ch341sim_plug) plug = nullptr;
    decltype(&ch341sim_unplug) unplug = nullptr;
    decltype(&ch341sim_is_plugged) isPlugged = nullptr;
    decltype(&ch341sim_flush_events) flushEvents = nullptr;
    decltype(&ch341sim_flash_status) flashStatus = nullptr;
    decltype(&ch341sim_flash_read) flashRead = nullptr;
    decltype(&ch341sim_flash_write) flashWrite = nullptr;
    decltype(&ch341sim_eeprom_size) eepromSize = nullptr;
    decltype(&ch341sim_eeprom_read) eepromRead = nullptr;
    decltype(&ch341sim_eeprom_write) eepromWrite = nullptr;
    decltype(&ch341sim_get_stats) getStats = nullptr;
    decltype(&ch341sim_reset_stats) resetStats = nullptr;
    decltype(&ch341sim_follow_wall_time) followWallTime = nullptr;
    decltype(&ch341sim_now_us) nowUs = nullptr;
    decltype(&ch341sim_control_device) controlDevice = nullptr;

    // Configures from INI text (throws with the library's reason), opens device 0 and sets the
    // MSB-first stream mode, as the program does.
    void Start(const std::string& iniText);

    // One SPI transaction; returns the bytes shifted in.
    std::vector<uint8_t> Transfer(std::vector<uint8_t> frame);
    void Command(uint8_t opcode) { Transfer({opcode}); }
    [[nodiscard]] uint8_t Status();
    // Polls the status until the busy bit clears; returns the number of polls that showed it set, or
    // -1 after `limit` busy polls.
    int WaitReady(int limit = 1000000);
    [[nodiscard]] std::vector<uint8_t> Read(uint32_t address, uint32_t length);
    void PageProgram(uint32_t address, const std::vector<uint8_t>& data);
    void AddressCommand(uint8_t opcode, uint32_t address);
    [[nodiscard]] Ch341SimStats Stats();
};
