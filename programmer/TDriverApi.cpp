#include "TDriverApi.h"

namespace {

int32_t NoRegisterDeviceNotify(uint32_t, const char*, DriverNotifyRoutine) {
    return 0;
}
int32_t NoOpenDevice(uint32_t) {
    return -1;
}
void NoCloseDevice(uint32_t) {}
int32_t NoSetStreamMode(uint32_t, uint32_t) {
    return 0;
}
int32_t NoSpiTransfer(uint32_t, uint32_t, uint32_t, uint8_t*) {
    return 0;
}
int32_t NoEepromTransfer(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*) {
    return 0;
}

} // namespace

TDriverApi TDriverApi::Unbound() {
    return TDriverApi{NoRegisterDeviceNotify, NoOpenDevice,     NoCloseDevice,   NoSetStreamMode,
                      NoSpiTransfer,          NoEepromTransfer, NoEepromTransfer};
}
