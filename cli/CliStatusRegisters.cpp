#include "CliStatusRegisters.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "StatusRegisters.h"
#include "WriteProtection.h"

#include <charconv>
#include <cstdio>

namespace {

uint32_t SizeOf(const TChipInfo& Chip) {
    return static_cast<uint32_t>(std::max(Chip.Size, 0));
}

std::string HexByte(uint8_t Value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", Value);
    return text;
}

// The registers and what they guard, after the command's message (empty: none).
int PrintStatus(const TStatusLayout& Layout, const TStatusValues& Values, uint32_t ChipSize,
                const TOperationTexts& Texts, const TCliArguments& Arguments, const std::string& Message,
                int Exit) {
    const TProtectedRange range = Layout.ProtectedRange(Values, ChipSize);
    if (TCliOutput::Of(Arguments).Json) {
        TJsonObject object;
        object.Add("command", Arguments.Command).Add("layout", StatusLayoutName(Layout.Id));
        for (size_t i = 0; i < Layout.Registers.size(); ++i)
            object.Add(Layout.Registers[i].Name, HexByte(Values.Registers[i]));
        object.Add("protection", Layout.ProtectionBits(Values))
            .Add("protected", RangeText(range, ChipSize, Texts.RangeWords))
            .Add("message", Message)
            .Add("exit", Exit);
        PrintJsonLine(object);
        return Exit;
    }
    if (!Message.empty())
        std::printf("%s\n", Message.c_str());
    std::printf("layout %s\n", StatusLayoutName(Layout.Id));
    for (const std::string& line : Layout.Describe(Values))
        std::printf("%s\n", line.c_str());
    std::printf("protected: %s\n", RangeText(range, ChipSize, Texts.RangeWords).c_str());
    return Exit;
}

// "SR1=0x00,SR2=0x02" over the values read; a register the layout lacks or a malformed value is a
// usage error.
TStatusValues ParseWrite(const std::string& Text, const TStatusLayout& Layout, TStatusValues Values) {
    const std::string items = Text + ",";
    for (size_t start = 0, comma; (comma = items.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string item = items.substr(start, comma - start);
        const auto equals = item.find('=');
        if (item.empty() || equals == std::string::npos)
            throw ECliUsage("--write takes REGISTER=0xNN[,REGISTER=0xNN]: " + Text);
        const std::string name = item.substr(0, equals);
        const std::string value = item.substr(equals + 1);
        size_t index = 0;
        while (index < Layout.Registers.size() && name != Layout.Registers[index].Name)
            ++index;
        const bool writable = index < Layout.Registers.size() && (Layout.Registers[index].WriteOpcode != 0 ||
                                                                  (index == 1 && Layout.TwoByteWrite));
        if (!writable)
            throw ECliUsage("this chip has no writable register " + name);
        unsigned number = 0;
        const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        const char* first = value.data() + (hex ? 2 : 0);
        const auto [end, error] = std::from_chars(first, value.data() + value.size(), number, hex ? 16 : 10);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || number > 0xFF)
            throw ECliUsage(name + " takes a byte: " + value);
        Values.Registers[index] = static_cast<uint8_t>(number);
    }
    return Values;
}

int WriteRegisters(const TCliArguments& Arguments, const TStatusRegisterAccess& Access, uint32_t ChipSize,
                   const TOperationTexts& Texts) {
    const TStatusLayout& layout = Access.Layout();
    if (!layout.Known())
        throw ECliUsage("the status layout of this chip is unknown: only unprotect (clearing BP0..BP2) is "
                        "allowed");
    const TStatusValues before = Access.Read();
    const TStatusValues wanted = ParseWrite(Arguments.Value("--write"), layout, before);
    const auto permanent = layout.PermanentBits(before, wanted);
    if (!permanent.empty() && !Arguments.Has("--lock-permanently")) {
        std::string names;
        for (const auto& bit : permanent)
            names += (names.empty() ? "" : ", ") + bit;
        throw ECliUsage(
            "writing " + Arguments.Value("--write") + " sets " + names +
            " for good: the chip can never be changed back. Add --lock-permanently to do it anyway");
    }
    Access.Write(wanted);
    const TStatusValues after = Access.Read();
    std::string message;
    for (size_t i = 0; i < layout.Registers.size(); ++i) {
        const uint8_t settable = static_cast<uint8_t>(~layout.Registers[i].VolatileBits);
        if ((after.Registers[i] & settable) == (wanted.Registers[i] & settable))
            continue;
        message += std::string(message.empty() ? "" : "\n") + layout.Registers[i].Name + ": written " +
                   HexByte(wanted.Registers[i]) + ", read back " + HexByte(after.Registers[i]);
    }
    if (!message.empty() && layout.WriteProtectPinEnabled(before) && !layout.LockedForGood(before) &&
        after == before) {
        const std::string range =
            RangeText(layout.ProtectedRange(after, ChipSize), ChipSize, Texts.RangeWords);
        message += "\n" + WpPinLowText(layout, after, range, Texts);
    }
    return PrintStatus(layout, after, ChipSize, Texts, Arguments, message,
                       message.empty() ? ceOk : ceChipFailure);
}

int Unprotect(const TCliArguments& Arguments, const TDriverApi& Api, const TChipInfo& Chip,
              const TStatusRegisterAccess& Access, const TOperationTexts& Texts) {
    TWriteProtection protection(Api, Chip, Texts);
    const bool free = protection.Prepare([] {}, true);
    const std::string message = free ? protection.RemovedNote() : protection.Failure();
    return PrintStatus(Access.Layout(), Access.Read(), SizeOf(Chip), Texts, Arguments, message,
                       free ? ceOk : ceChipFailure);
}

} // namespace

int RunStatusRegisterCommand(const TCliArguments& Arguments, const TSelectedChip& Chip, const TDriverApi& Api,
                             const TOperationTexts& Texts) {
    if (Chip.Family != ctSpiFlash25 && Chip.Family != fmSpiEeprom25)
        throw ECliUsage(Arguments.Command + " works on SPI flash and 25-series EEPROM (family 25, 25e) only");
    const TStatusRegisterAccess access(Api, Chip.ChipInfo);
    if (Arguments.Command == "unprotect")
        return Unprotect(Arguments, Api, Chip.ChipInfo, access, Texts);
    if (Arguments.Has("--write"))
        return WriteRegisters(Arguments, access, SizeOf(Chip.ChipInfo), Texts);
    return PrintStatus(access.Layout(), access.Read(), SizeOf(Chip.ChipInfo), Texts, Arguments, {}, ceOk);
}
