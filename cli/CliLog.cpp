#include "CliLog.h"

#include "CliCommands.h"
#include "FormatText.h"
#include "OperationLogLine.h"
#include "TCliHost.h"
#include "TMainTexts.h"
#include "TOperationLogFile.h"

#include <algorithm>

#include <zlib.h>

namespace {

// The log's words for the commands: those of the program's log.
std::string OperationOf(const std::string& Command) {
    if (Command == "write")
        return "program";
    if (Command == "blank")
        return "blank-check";
    return Command;
}

} // namespace

void LogCliOperation(const std::string& Command, const std::string& File, TCliHost& Host, int Exit,
                     const TMainTexts& Texts) {
    TLogEntry entry;
    entry.Time = LocalLogTime(std::chrono::system_clock::now());
    entry.Operation = OperationOf(Command);
    if (Host.Chip.BufferSize > 0)
        entry.Chip = Host.Chip.ChipInfo.Manufacture + " " + Host.Chip.ChipInfo.ChipName;
    entry.File = File;
    entry.Succeeded = Exit == ceOk;
    entry.Milliseconds = Host.TickCount();
    if (!Host.Errors.empty())
        entry.Message = Host.Errors.front();
    if (Command != "detect" && Host.Chip.BufferSize > 0) {
        entry.Range = TLogRange{0, static_cast<uint64_t>(Host.Chip.BufferSize) - 1};
        entry.WithSpeed = true;
        const bool carriesBytes = Command == "write" || Command == "verify" || Command == "auto" ||
                                  (Command == "read" && entry.Succeeded);
        const auto size =
            static_cast<size_t>(std::min<int64_t>(Host.Chip.BufferSize, Host.Buffer.DataLength()));
        if (carriesBytes)
            entry.Crc32 = static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), Host.Buffer.Data(), size));
    }
    const TOperationLogFile log(OperationLogPath());
    const std::string failure = log.Append(FormatLogLine(entry));
    if (failure.empty())
        return;
    const std::string path = log.Path().empty() ? "$XDG_STATE_HOME/vellcrest/vellcrest.log" : log.Path();
    const std::string warning = FormatText(Texts.sLogFileFailed, {path, failure});
    Host.EndProgressLine();
    Host.Warnings.push_back(warning);
    std::fprintf(stderr, "%s\n", warning.c_str());
}
