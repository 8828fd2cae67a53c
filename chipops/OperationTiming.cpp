#include "OperationTiming.h"

#include <cstdio>

uint32_t MulThenDiv(uint32_t A, uint32_t B, uint32_t C) {
    if (C == 0)
        return 0;
    const uint64_t quotient = static_cast<uint64_t>(A) * B / C;
    return quotient > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(quotient);
}

std::string ElapsedText(uint32_t Milliseconds) {
    const uint32_t hours = Milliseconds / 3600000 % 24;
    const uint32_t minutes = Milliseconds / 60000 % 60;
    const uint32_t seconds = Milliseconds / 1000 % 60;
    const uint32_t millis = Milliseconds % 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis);
    return text;
}

uint32_t SpeedOf(uint32_t Bytes, uint32_t Milliseconds) {
    return MulThenDiv(Bytes, 1000, Milliseconds);
}
