// The control calls for tests and tools, exported by name.
#include "ch341sim.h"

#include "SimLibrary.h"

#include <exception>
#include <string>

#define CH341SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

thread_local std::string lastError;

TSimDevice& Device() {
    return TSimLibrary::Instance().Controlled();
}

} // namespace

CH341SIM_EXPORT int ch341sim_configure(const char* ini_text) {
    try {
        TSimLibrary::Instance().Configure(ini_text);
        lastError.clear();
        return 1;
    } catch (const std::exception& error) {
        lastError = error.what();
        return 0;
    }
}

CH341SIM_EXPORT const char* ch341sim_last_error(void) {
    return lastError.c_str();
}

CH341SIM_EXPORT int ch341sim_plug(void) {
    return Device().Plug();
}
CH341SIM_EXPORT int ch341sim_unplug(void) {
    return Device().Unplug();
}
CH341SIM_EXPORT int ch341sim_is_plugged(void) {
    return Device().Plugged();
}
CH341SIM_EXPORT void ch341sim_flush_events(void) {
    for (uint32_t index = 0; index < MaxSimDevices; ++index)
        if (TSimNotifier* notifier = TSimLibrary::Instance().NotifierAt(index))
            notifier->Flush();
}

CH341SIM_EXPORT int ch341sim_control_device(uint32_t index) {
    return TSimLibrary::Instance().ControlDevice(index);
}

CH341SIM_EXPORT uint32_t ch341sim_flash_size(void) {
    return Device().FlashSize();
}
CH341SIM_EXPORT int ch341sim_flash_status(void) {
    return Device().FlashStatus();
}
CH341SIM_EXPORT int ch341sim_flash_four_byte_mode(void) {
    return Device().FlashFourByteMode();
}

CH341SIM_EXPORT int ch341sim_flash_read(uint32_t address, uint32_t length, uint8_t* data) {
    return Device().ReadFlash(address, length, data);
}

CH341SIM_EXPORT int ch341sim_flash_write(uint32_t address, uint32_t length, const uint8_t* data) {
    return Device().WriteFlash(address, length, data);
}

CH341SIM_EXPORT uint32_t ch341sim_eeprom_size(void) {
    return Device().EepromSize();
}

CH341SIM_EXPORT int ch341sim_eeprom_read(uint32_t address, uint32_t length, uint8_t* data) {
    return Device().ReadEepromContent(address, length, data);
}

CH341SIM_EXPORT int ch341sim_eeprom_write(uint32_t address, uint32_t length, const uint8_t* data) {
    return Device().WriteEepromContent(address, length, data);
}

CH341SIM_EXPORT uint32_t ch341sim_microwire_size(void) {
    return Device().MicrowireSize();
}

CH341SIM_EXPORT int ch341sim_microwire_read(uint32_t address, uint32_t length, uint8_t* data) {
    return Device().ReadMicrowireContent(address, length, data);
}

CH341SIM_EXPORT int ch341sim_microwire_write(uint32_t address, uint32_t length, const uint8_t* data) {
    return Device().WriteMicrowireContent(address, length, data);
}

CH341SIM_EXPORT void ch341sim_get_stats(Ch341SimStats* stats) {
    if (stats == nullptr)
        return;
    const TSimStatistics statistics = Device().Statistics();
    stats->transfers = statistics.transfers;
    stats->bytes = statistics.bytes;
    stats->status_polls = statistics.statusPolls;
    stats->virtual_us = statistics.virtualUs;
}

CH341SIM_EXPORT void ch341sim_reset_stats(void) {
    Device().ResetStatistics();
}

CH341SIM_EXPORT void ch341sim_follow_wall_time(int follow) {
    Device().SetFollowWall(follow != 0);
}

CH341SIM_EXPORT uint64_t ch341sim_now_us(void) {
    return Device().NowUs();
}
