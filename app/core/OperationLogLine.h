#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A moment as the log writes it: the local date and time and the local offset from UTC.
struct TLogTime {
    int Year = 1970;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int UtcOffsetMinutes = 0;
};

// The local time of Moment (the TZ environment decides the zone, as for every program).
[[nodiscard]] TLogTime LocalLogTime(std::chrono::system_clock::time_point Moment);

// The bytes an action covered: First to Last, both included.
struct TLogRange {
    uint64_t First = 0;
    uint64_t Last = 0;
    [[nodiscard]] uint64_t Size() const { return Last - First + 1; }
};

// What one chip operation or file action leaves in the operation log. Operation is a fixed English
// word ("read", "program", "open"...), so that a log reads the same whatever the interface language;
// Message is the text the user was shown (the failure, or a warning), in the interface language.
struct TLogEntry {
    TLogTime Time;
    std::string Operation;
    std::string Chip; // "Winbond W25Q80"; empty when no chip was chosen
    std::string File; // the file of a file action, else empty
    std::optional<TLogRange> Range;
    bool Succeeded = false;
    std::optional<uint32_t> Milliseconds;
    // Given only where a speed means something (bytes moved through the programmer, and a success).
    bool WithSpeed = false;
    std::optional<uint32_t> Crc32;
    std::string Message;
};

// One line, without a line end:
//   2026-12-13 08:46:23 +0100 read chip="Winbond W25Q80" range=0x00000000-0x000FFFFF result=ok
//   time=1.234s speed=849776B/s crc32=1A2B3C4D
// (one line in the file). Fields that mean nothing for the entry are "-"; file="..." follows the chip
// for file actions and message="..." ends the line when there is one. Quoted texts escape '"', '\' and
// control characters (\n, \r, \t, \xNN), so one entry is always exactly one line.
[[nodiscard]] std::string FormatLogLine(const TLogEntry& Entry);
