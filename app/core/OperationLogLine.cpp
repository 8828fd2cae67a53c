#include "OperationLogLine.h"

#include <cstdio>
#include <ctime>

namespace {

std::string Quoted(const std::string& Text) {
    std::string quoted = "\"";
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

std::string TimeText(const TLogTime& Time) {
    const int offset = Time.UtcOffsetMinutes < 0 ? -Time.UtcOffsetMinutes : Time.UtcOffsetMinutes;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", Time.Year, Time.Month,
                  Time.Day, Time.Hour, Time.Minute, Time.Second, Time.UtcOffsetMinutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

std::string RangeText(const std::optional<TLogRange>& Range) {
    if (!Range)
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "0x%08llX-0x%08llX", static_cast<unsigned long long>(Range->First),
                  static_cast<unsigned long long>(Range->Last));
    return text;
}

std::string DurationText(const std::optional<uint32_t>& Milliseconds) {
    if (!Milliseconds)
        return "-";
    char text[24];
    std::snprintf(text, sizeof text, "%u.%03us", *Milliseconds / 1000, *Milliseconds % 1000);
    return text;
}

// Bytes per second as the status bar counts them; none when no time was measured.
std::string SpeedText(const TLogEntry& Entry) {
    if (!Entry.WithSpeed || !Entry.Succeeded || !Entry.Range || !Entry.Milliseconds ||
        *Entry.Milliseconds == 0)
        return "-";
    return std::to_string(Entry.Range->Size() * 1000 / *Entry.Milliseconds) + "B/s";
}

std::string CrcText(const std::optional<uint32_t>& Crc) {
    if (!Crc)
        return "-";
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(*Crc));
    return text;
}

} // namespace

TLogTime LocalLogTime(std::chrono::system_clock::time_point Moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(Moment);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return {};
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(local.tm_gmtoff / 60)};
}

std::string FormatLogLine(const TLogEntry& Entry) {
    std::string line = TimeText(Entry.Time) + " " + (Entry.Operation.empty() ? "-" : Entry.Operation);
    line += " chip=" + Quoted(Entry.Chip);
    if (!Entry.File.empty())
        line += " file=" + Quoted(Entry.File);
    line += " range=" + RangeText(Entry.Range);
    line += std::string(" result=") + (Entry.Succeeded ? "ok" : "failed");
    line += " time=" + DurationText(Entry.Milliseconds);
    line += " speed=" + SpeedText(Entry);
    line += " crc32=" + CrcText(Entry.Crc32);
    if (!Entry.Message.empty())
        line += " message=" + Quoted(Entry.Message);
    return line;
}
