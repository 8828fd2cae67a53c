#include "CliCommands.h"

#include "AsciiText.h"
#include "BufferChecksums.h"
#include "BufferFiles.h"
#include "ChipSchema.h"
#include "CliCompare.h"
#include "CliDevices.h"
#include "CliLog.h"
#include "CliMicrowire.h"
#include "CliOutput.h"
#include "CliRange.h"
#include "CliSelfTest.h"
#include "CliSfdpChip.h"
#include "CliStatusRegisters.h"
#include "ConfigKeys.h"
#include "ConfigLocation.h"
#include "EraseLayout.h"
#include "FormatText.h"
#include "LowVoltageMark.h"
#include "SpiCommandTable.h"
#include "SpiEepromAccess.h"
#include "StartupLanguage.h"
#include "TChipOperations.h"
#include "TCliHost.h"
#include "TDM.h"
#include "TDriverCallCheck.h"
#include "TIniFile.h"
#include "TMainTexts.h"
#include "TransferBuffer.h"

#include "TLangManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

namespace {

const std::string& ProgramFolder() {
    static const std::string folder = ExecutableFolder();
    return folder;
}

TIniFile Config() {
    return TIniFile(ConfigFolder(ProgramFolder()) + ConfigKeys::FileName);
}

// The family option (24, 25, 25e = 25 EEPROM, 93), nothing when not given.
std::optional<Family> FamilyOption(const TCliArguments& Arguments) {
    if (!Arguments.Has("--family"))
        return std::nullopt;
    const std::string family = Arguments.Value("--family");
    for (int f = 0; f < FamilyCount; ++f)
        if (ascii::SameText(family, FamilyWord(static_cast<Family>(f))))
            return static_cast<Family>(f);
    throw ECliUsage("--family takes 24, 25, 25e or 93");
}

const char* FamilyName(int32_t ChipType) {
    return FamilyCaptions[FamilyOfChipType(ChipType)];
}

std::unique_ptr<TDM> OpenDatabase(const TCliArguments& Arguments) {
    return std::make_unique<TDM>(ProgramFolder(), InstalledDataFolder(ProgramFolder()),
                                 Arguments.Value("--db"));
}

// One line per chip; a 1.8 V part gets the mark as a sixth column, so the name stays as --chip takes it.
int PrintRows(const std::vector<TChipListRow>& Rows, const TCliOutput& Output, const TMainTexts& Texts) {
    for (const auto& row : Rows)
        if (Output.Json)
            PrintJsonLine(ChipRowJson(row));
        else
            std::printf("%s\t%s\t%s\t%s\t%d%s\n", FamilyName(row.ChipType), row.Manufacture.c_str(),
                        row.ChipName.c_str(), row.ChipSize.c_str(), row.Size,
                        IsLowVoltage(row.Voltage) ? ("\t" + Texts.sLowVoltageMark).c_str() : "");
    return Rows.empty() ? ceNothingFound : ceOk;
}

std::vector<TChipListRow> AllChips(TDM& Database) {
    Database.OpenChipSearch("");
    return Database.ReadChipRows();
}

// The one chip that --chip (or Name), --manufacturer and --family name; a usage error when none or
// several fit.
TChipListRow FindChip(TDM& Database, const std::string& Name, const TCliArguments& Arguments) {
    const auto family = FamilyOption(Arguments);
    const std::string maker = Arguments.Value("--manufacturer");
    std::vector<TChipListRow> matches;
    for (const auto& row : AllChips(Database)) {
        if (!ascii::SameText(row.ChipName, Name) ||
            (!maker.empty() && !ascii::SameText(row.Manufacture, maker)))
            continue;
        if (family && FamilyOfChipType(row.ChipType) != *family)
            continue;
        matches.push_back(row);
    }
    if (matches.empty())
        throw ECliNothingFound("no chip " + Name + " in the chip database");
    if (matches.size() > 1) {
        std::string list;
        for (const auto& row : matches)
            list +=
                "\n  " + std::string(FamilyName(row.ChipType)) + "\t" + row.Manufacture + "\t" + row.ChipName;
        throw ECliUsage("several chips are called " + Name +
                        "; name one with --manufacturer or --family:" + list);
    }
    return matches.front();
}

// Makes the chip the selected one (Host.Chip), as choosing it in the program does: its row, the family
// and a blank buffer of its size.
void SelectChipForOperation(TDM& Database, const TChipListRow& Chip, TCliHost& Host) {
    const Family family = FamilyOfChipType(Chip.ChipType);
    Host.Chip.Family = family;
    Database.GetChipInfoList(Chip.ID, family, Host.Chip.ChipInfo);
    Host.Buffer.SetDataLength(0);
    Host.Buffer.SetGrowthFillByte(0xFF);
    Host.Buffer.SetDataLength(Host.Chip.ChipInfo.Size);
    Host.Chip.BufferSize = Host.Buffer.DataLength();
}

void PrintChipInfo(const TChipInfo& Info) {
    std::printf("ID=%d\nChipName=%s\nChipSize=%s\nManufacture=%s\nSize=%d\nSectorSize=%d\nChipType=%d\n",
                Info.ID, Info.ChipName.c_str(), Info.ChipSize.c_str(), Info.Manufacture.c_str(), Info.Size,
                Info.SectorSize, Info.ChipType);
    for (const auto& [name, value] : ChipInfoBytes(Info))
        std::printf("%s=0x%02X\n", name, value);
    std::printf("AddressMode=%d\n", Info.AddressMode);
    for (const auto& [name, value] : FamilyInfoFields(Info))
        std::printf("%s=%d\n", name, value);
    if (!Info.Voltage.empty())
        std::printf("Voltage=%s\n", Info.Voltage.c_str());
}

// The texts in the language of --lang, else of Config.ini, else of the locale.
void ApplyLanguage(TMainTexts& Texts, const TCliArguments& Arguments, TLangManager& Manager) {
    Manager.LanguageStorage().SetLanguagePath(
        DataLocation(ProgramFolder(), InstalledDataFolder(ProgramFolder()), "Languages") + "/");
    int language = StartupLanguageID(Config(), Manager.LanguageStorage());
    if (Arguments.Has("--lang")) {
        const std::string text = Arguments.Value("--lang");
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), language);
        if (error != std::errc() || end != text.data() + text.size())
            throw ECliUsage("--lang takes a language identifier such as 1033");
    }
    RegisterTranslatableStrings(Texts, [&Manager](const std::string& Key, std::string& Text) {
        Manager.RegisterTextVariable(Text, Key);
    });
    // The operations name themselves with the program's button captions.
    TOperationTexts& op = Texts.Operation;
    const std::pair<const char*, std::string*> captions[] = {
        {"TFrmMain.BtnChkEmpty.Caption", &op.BtnChkEmpty}, {"TFrmMain.BtnRead.Caption", &op.BtnRead},
        {"TFrmMain.BtnWrite.Caption", &op.BtnWrite},       {"TFrmMain.BtnVerify.Caption", &op.BtnVerify},
        {"TFrmMain.BtnClean.Caption", &op.BtnClean},       {"TFrmMain.BtnAuto.Caption", &op.BtnAuto}};
    for (const auto& [key, text] : captions)
        Manager.RegisterTextVariable(*text, key);
    const int index = Manager.LanguageStorage().IndexOfLanguageID(language);
    if (index >= 0)
        Manager.SetCurrentLanguageIndex(index);
    ForEachTextArray(Texts, [&Manager](const std::string& Key, std::string* Entries, size_t Count) {
        Manager.TranslateTextArray(std::span<std::string>(Entries, Count), Key);
    });
}

std::string Driver(const TCliArguments& Arguments) {
    return Arguments.Value("--driver", Config().ReadString(ConfigKeys::Config, ConfigKeys::DriverDLL,
                                                           ConfigKeys::DriverDLLDefault));
}

bool OpenProgrammer(TCliHost& Host, const TCliArguments& Arguments) {
    const TCliOutput output = TCliOutput::Of(Arguments);
    Host.Link.Library().SetSearchFolders({ProgramFolder(), InstalledDriverFolder(ProgramFolder())});
    output.Detail("driver " + Driver(Arguments) + ", looked up in " + ProgramFolder() + " and " +
                  InstalledDriverFolder(ProgramFolder()));
    Host.Link.Library().SelectDevice(DeviceOption(Arguments));
    Host.Link.OpenProgrammer(Driver(Arguments));
    CheckChosenDevice(Host.Link.Library(), Arguments);
    if (!Host.Link.Library().Loaded())
        std::fprintf(stderr, "%s\n", Host.Link.Library().LoadError().c_str());
    else
        output.Detail("driver library " + Host.Link.Library().LoadedPath() + ": " +
                      (Host.Link.Connected() ? "device " + std::to_string(Host.Link.DeviceHandle()) + " open"
                                             : std::string("no device")));
    return Host.Link.Connected();
}

// devices: the programmers the driver library reports, without opening any of them.
int Devices(const TCliArguments& Arguments) {
    if (!Arguments.Words.empty())
        throw ECliUsage("devices takes no words");
    TDriverLibrary library;
    library.SetSearchFolders({ProgramFolder(), InstalledDriverFolder(ProgramFolder())});
    if (!library.LoadDriverLibrary(Driver(Arguments))) {
        std::fprintf(stderr, "%s\n", library.LoadError().c_str());
        return ceNoProgrammer;
    }
    TCliOutput::Of(Arguments).Detail("driver library " + library.LoadedPath());
    return PrintDevices(library.Devices(), TCliOutput::Of(Arguments).Json);
}

// The three answer bytes of the SPI command 0x9F, as hex digits ("EF4017").
std::string ReadJedecId(TCliHost& Host) {
    std::array<uint8_t, TransferBufferSize> buffer{};
    SpiCommandTable.Opcode(spiReadId)(Host.Link.DriverApi(), 0, buffer, 0x9F);
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", buffer[0], buffer[1], buffer[2]);
    return text;
}

int Status(const TCliArguments& Arguments, const TMainTexts& Texts) {
    TCliHost host(nullptr);
    const bool connected = OpenProgrammer(host, Arguments);
    std::string text = Texts.sCH341_Status;
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, Texts.sConnectionStatus[connected ? 1 : 0]);
    const std::string jedec = connected ? ReadJedecId(host) : "";
    if (TCliOutput::Of(Arguments).Json) {
        TJsonObject status;
        status.Add("command", "status").Add("connected", connected).Add("message", text);
        if (connected)
            status.Add("jedec_id", jedec);
        PrintJsonLine(status.Add("exit", connected ? ceOk : ceNoProgrammer));
    } else {
        std::printf("%s\n", text.c_str());
        if (connected)
            std::printf("JEDEC ID: %s %s %s\n", jedec.substr(0, 2).c_str(), jedec.substr(2, 2).c_str(),
                        jedec.substr(4, 2).c_str());
    }
    return connected ? ceOk : ceNoProgrammer;
}

std::string RequiredWord(const TCliArguments& Arguments, const char* What) {
    if (Arguments.Words.size() != 1)
        throw ECliUsage(Arguments.Command + " takes " + What);
    return Arguments.Words.front();
}

TOperationOptions OperationOptions(const TCliArguments& Arguments) {
    TOperationOptions options;
    options.IsWriteCompleteVerify = !Arguments.Has("--no-verify");
    options.UseFastRead = Arguments.Has("--fast-read");
    options.UseAAI = Arguments.Has("--aai");
    options.SmartWrite = Arguments.Has("--smart");
    options.Unprotect = Arguments.Has("--unprotect");
    options.Reprotect = Arguments.Has("--reprotect");
    if (Arguments.Has("--steps")) {
        options.IsClean = options.IsChkBlank = options.IsProgramming = options.IsVerify = false;
        std::string steps = Arguments.Value("--steps") + ",";
        for (size_t start = 0, comma; (comma = steps.find(',', start)) != std::string::npos;
             start = comma + 1) {
            const std::string step = steps.substr(start, comma - start);
            if (step == "erase")
                options.IsClean = true;
            else if (step == "blank")
                options.IsChkBlank = true;
            else if (step == "program")
                options.IsProgramming = true;
            else if (step == "verify")
                options.IsVerify = true;
            else if (step == "smart")
                options.IsProgramming = options.SmartWrite = true;
            else if (!step.empty())
                throw ECliUsage("unknown step " + step + " (erase, blank, program, smart, verify)");
        }
    }
    return options;
}

// The checksums as JSON members: "crc32", "sha256" and "sum16", written as the text lines write them.
TJsonObject ChecksumJson(const TBufferChecksums& Sums) {
    TJsonObject object;
    std::istringstream lines(ChecksumLines(Sums));
    for (std::string name, value; lines >> name >> value;)
        object.Add(name, value);
    return object;
}

// The detection's outcome on stdout: every fitting chip as "MAKER NAME" on its own line, so that
// scripts can tell one chip (0) from several (4, until --chip names one of them) and none (1). The
// answers read go to stderr with -v, and to stdout when they are all there is to search for.
int ReportDetection(const TCliHost& Host, const TCliArguments& Arguments, const TOperationTexts& Texts) {
    const TIdentifyResult& result = Host.Identified;
    const bool print = Host.PrintOutcome;
    auto say = [print](const std::string& Line) {
        if (print)
            std::printf("%s\n", Line.c_str());
    };
    for (const std::string& line : Host.IdAnswers.Lines()) {
        TCliOutput::Of(Arguments).Detail(line);
        if (result.Outcome == TIdentifyOutcome::Unknown)
            say(line);
    }
    switch (result.Outcome) {
    case TIdentifyOutcome::NoChip:
        say(Texts.sNoChipAnswer);
        return ceChipFailure;
    case TIdentifyOutcome::Unstable:
        say(Texts.sChipUnstable);
        return ceChipFailure;
    case TIdentifyOutcome::Unknown:
        say(Texts.sNotInDatabase);
        return ceChipFailure;
    case TIdentifyOutcome::SfdpOnly:
        say("SFDP flash " + std::to_string(Host.IdAnswers.Sfdp.DensityBytes) + " bytes");
        return ceOk;
    case TIdentifyOutcome::Found:
        break;
    }
    const auto& candidates = result.Candidates;
    if (candidates.size() > 1 && Arguments.Has("--chip")) {
        const std::string& named = Arguments.Value("--chip");
        for (const auto& row : candidates)
            if (ascii::SameText(row.ChipName, named)) {
                say(row.Manufacture + " " + row.ChipName);
                return ceOk;
            }
    }
    for (const auto& row : candidates)
        say(row.Manufacture + " " + row.ChipName);
    return candidates.size() == 1 ? ceOk : ceSeveralChips;
}

// The steps auto ran, by their button captions.
std::string AutoSteps(const TOperationOptions& Options, const TOperationTexts& Texts) {
    std::string steps;
    // A smart write leaves out the erase and the blank check.
    const bool smart = Options.SmartWrite && Options.IsProgramming;
    const std::pair<bool, const std::string*> all[] = {{Options.IsClean && !smart, &Texts.BtnClean},
                                                       {Options.IsChkBlank && !smart, &Texts.BtnChkEmpty},
                                                       {Options.IsProgramming, &Texts.BtnWrite},
                                                       {Options.IsVerify, &Texts.BtnVerify}};
    for (const auto& [on, caption] : all)
        if (on)
            steps += (steps.empty() ? "" : ", ") + *caption;
    return steps;
}

// A programmed chip that differs from the buffer mostly was not erased first: programming only clears
// bits, so a byte whose chip value lacks a bit the buffer wants set says so. The chip is read back (with
// its own progress, as it takes a while) to tell where it differs and how much; the held errors are
// printed otherwise as they came.
void ExplainWriteFailure(TCliHost& Host, TChipOperations& Operations, const std::vector<uint8_t>& Written,
                         const TMainTexts& Texts) {
    std::vector<std::string> errors = std::move(Host.Errors);
    Host.Errors.clear();
    Host.HoldErrors = false;
    // Reading back the whole chip tells nothing about a range.
    const bool differs = !errors.empty() && errors.back() == Texts.Operation.sChipContentDifferent &&
                         Operations.OperationRange().WholeChip();
    if (!differs) {
        for (const auto& error : errors)
            Host.ShowError(error);
        return;
    }
    Operations.Read();
    if (Operations.LastFailed())
        return; // the read told its own trouble
    std::vector<uint8_t> chip(Written.size());
    Host.Buffer.ReadRange(chip.data(), 0, static_cast<int32_t>(chip.size()));
    int64_t first = -1, count = 0;
    bool unerased = false;
    for (size_t i = 0; i < chip.size(); ++i) {
        if (chip[i] == Written[i])
            continue;
        if (first < 0)
            first = static_cast<int64_t>(i);
        ++count;
        unerased = unerased || (Written[i] & ~chip[i]) != 0;
    }
    if (first < 0) {
        Host.ShowError(errors.back()); // the chip matches now: nothing more to tell
        return;
    }
    char address[24];
    std::snprintf(address, sizeof address, "%06llX", static_cast<unsigned long long>(first));
    Host.ShowError(
        FormatText(unerased ? Texts.sChipNotErased : Texts.sChipDiffersAt, {std::string(address), count}));
}

// The smart write's counts in the JSON outcome; after auto also its summary line, which write --smart
// has shown as its outcome already.
void ReportSmartWrite(TCliHost& Host, const TChipOperations& Operations, bool ShowLine,
                      const TOperationTexts& Texts) {
    const TSmartWriteSummary& summary = Operations.LastSmartWrite();
    if (ShowLine)
        Host.ShowInfo(
            FormatText(Texts.sSmartWriteSummary, {int64_t{summary.Changed}, int64_t{summary.Sectors},
                                                  int64_t{summary.Erased}, int64_t{summary.Pages}}));
    Host.SmartWrite = TJsonObject()
                          .Add("sectors", static_cast<int64_t>(summary.Sectors))
                          .Add("changed", static_cast<int64_t>(summary.Changed))
                          .Add("erased", static_cast<int64_t>(summary.Erased))
                          .Add("pages", static_cast<int64_t>(summary.Pages));
}

// --range and --smart, checked against the selected chip before anything is sent.
void ApplyRangeArguments(const TCliArguments& Arguments, TCliHost& Host) {
    const std::string& command = Arguments.Command;
    if (Arguments.Has("--smart") && command != "write" && command != "auto")
        throw ECliUsage("--smart goes with write and auto");
    if (!Arguments.Has("--range"))
        return;
    if (command == "detect")
        throw ECliUsage("detect takes no --range");
    const auto size = static_cast<uint32_t>(std::max(Host.Chip.BufferSize, 0));
    Host.Range = ParseCliRange(Arguments.Value("--range"), size);
    const TOperationOptions options = OperationOptions(Arguments);
    const bool erases = command == "erase" || (command == "auto" && options.IsClean && !options.SmartWrite);
    const TEraseLayout layout = EraseLayoutOf(Host.Chip.ChipInfo);
    if (erases && Host.Chip.Family == ctSpiFlash25 && layout.CanEraseSectors())
        CheckEraseRange(Host.Range, layout.SectorSize, size);
}

// Loads the file a command writes or compares, opens the programmer and runs the command; returns the
// exit status.
int RunOnProgrammer(const TCliArguments& Arguments, const TMainTexts& Texts, TCliHost& Host,
                    const std::string& File, TInterruptWatch& Interrupts) {
    const std::string& command = Arguments.Command;
    const bool loadsFile = command == "write" || command == "verify" || command == "auto";
    if (loadsFile)
        LoadBufferFile(Host.Buffer, File, static_cast<uint32_t>(Host.Chip.BufferSize), Texts.BufferFile,
                       [&Host](const std::string& Text) {
                           Host.EndProgressLine();
                           Host.Warnings.push_back(Text);
                           std::fprintf(stderr, "%s\n", Text.c_str());
                       });

    if (!Host.Link.Connected() && !OpenProgrammer(Host, Arguments)) {
        Host.ShowError(Texts.Operation.sNoCH341);
        return ceNoProgrammer;
    }
    if (Host.Chip.Family == ctSpiFlash25)
        TCliOutput::Of(Arguments).Detail("JEDEC ID " + ReadJedecId(Host));
    if (Host.Chip.Family == fmSpiEeprom25)
        TCliOutput::Of(Arguments).Detail(
            "status register " +
            SpiEeprom::StatusText(SpiEeprom::ReadStatusRegister(Host.Link.DriverApi(), 0)));
    const TOperationOptions options = OperationOptions(Arguments);
    TChipOperations operations(Host.Link, Host, Host, Host, Host.Chip, options, Texts.Operation);
    operations.SetRange(Host.Range);
    // Ctrl+C stops the operation at its next safe point, so the chip is not left in the middle of a
    // command.
    const TInterruptWatch::TStops interrupt(Interrupts, [&operations] { operations.RequestStop(); });
    // What write is to put in the chip, to tell afterwards where the chip differs.
    std::vector<uint8_t> written;
    if (command == "write") {
        written.resize(static_cast<size_t>(std::max(Host.Chip.BufferSize, 0)));
        Host.Buffer.ReadRange(written.data(), 0, Host.Chip.BufferSize);
        Host.HoldErrors = true;
    }
    if (command == "detect" && Arguments.Has("--chip"))
        Host.PreferredChip = Host.Chip.ChipInfo.ChipName;
    if (command == "detect")
        operations.Detect(false);
    else if (command == "read")
        operations.Read();
    else if (command == "write" && options.SmartWrite)
        operations.SmartWrite();
    else if (command == "write")
        operations.Program();
    else if (command == "verify")
        operations.Verify();
    else if (command == "erase")
        operations.Erase();
    else if (command == "blank")
        operations.BlankCheck();
    else
        operations.Auto();
    Host.EndProgressLine();
    if (Host.OtherChipRefused && !TCliOutput::Of(Arguments).Json)
        std::fprintf(stderr, "--force goes on with the chip in the socket\n");
    const bool failed = operations.LastFailed();
    if (command == "write")
        ExplainWriteFailure(Host, operations, written, Texts);
    if (options.SmartWrite && options.IsProgramming)
        ReportSmartWrite(Host, operations, command == "auto" && !failed, Texts.Operation);
    if (command == "auto" && !failed)
        Host.ShowInfo(FormatText(Texts.sAutoDone, {AutoSteps(options, Texts.Operation)}));

    if (failed)
        return Host.Link.Connected() ? ceChipFailure : ceNoProgrammer;
    if (command == "read") {
        SaveBufferFile(Host.Buffer, File, static_cast<uint32_t>(Host.Chip.BufferSize));
        const TBufferChecksums sums =
            ComputeChecksums(Host.Buffer.Data(), static_cast<size_t>(Host.Chip.BufferSize));
        if (Host.PrintOutcome)
            std::fputs(ChecksumLines(sums).c_str(), stdout);
        else
            Host.Checksums = ChecksumJson(sums);
    }
    if (command == "detect")
        return ReportDetection(Host, Arguments, Texts.Operation);
    return ceOk;
}

// Once per command, before anything reaches the chip.
void WarnOfLowVoltage(TCliHost& Host, const TMainTexts& Texts) {
    if (Host.Chip.Family != ctSpiFlash25 || Host.Chip.ChipInfo.Voltage != "1.8V")
        return;
    const std::string text = FormatText(Texts.sLowVoltageChip, {Host.Chip.ChipInfo.ChipName});
    Host.Warnings.push_back(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

// --chip SFDP: the chip describes itself; -1 when it did, else the exit status.
int SfdpChipForCommand(TCliHost& Host, const TCliArguments& Arguments, const TMainTexts& Texts) {
    if (!OpenProgrammer(Host, Arguments)) {
        Host.ShowError(Texts.Operation.sNoCH341);
        return ceNoProgrammer;
    }
    std::string why;
    if (SelectSfdpChip(Host, why))
        return -1;
    Host.ShowError(why);
    return ceChipFailure;
}

// The outcome of a chip command as one JSON object.
TJsonObject ChipOutcomeJson(const TCliArguments& Arguments, TCliHost& Host, const std::string& File,
                            int Exit) {
    TJsonObject outcome;
    outcome.Add("command", Arguments.Command);
    if (Arguments.Has("--chip"))
        AddFamily(outcome, Host.Chip.ChipInfo.ChipType);
    if (Arguments.Has("--chip"))
        outcome.Add("manufacturer", Host.Chip.ChipInfo.Manufacture)
            .Add("chip", Host.Chip.ChipInfo.ChipName)
            .Add("size", Host.Chip.ChipInfo.Size);
    if (!File.empty())
        outcome.Add("file", File);
    if (const auto tab = Host.DetectedChip.find('\t'); tab != std::string::npos)
        outcome.Add("detected", TJsonObject()
                                    .Add("manufacturer", Host.DetectedChip.substr(0, tab))
                                    .Add("chip", Host.DetectedChip.substr(tab + 1)));
    const char* result = Exit == ceOk ? "ok" : Exit == ceNoProgrammer ? "no-programmer" : "failed";
    outcome.Add("result", result)
        .Add("exit", Exit)
        .Add("milliseconds", static_cast<int64_t>(Host.TickCount()))
        .Add("messages", Host.Infos)
        .Add("warnings", Host.Warnings)
        .Add("errors", Host.Errors);
    if (Host.Checksums)
        outcome.Add("checksums", *Host.Checksums);
    if (!Host.Range.WholeChip())
        outcome.Add("range", TJsonObject()
                                 .Add("begin", static_cast<int64_t>(Host.Range.Begin))
                                 .Add("end", static_cast<int64_t>(Host.Range.End)));
    if (Host.SmartWrite)
        outcome.Add("smart_write", *Host.SmartWrite);
    return outcome;
}

int ChipOperation(const TCliArguments& Arguments, const TMainTexts& Texts, TInterruptWatch& Interrupts) {
    const std::string& command = Arguments.Command;
    const bool takesFile =
        command == "read" || command == "write" || command == "verify" || command == "auto";
    std::string file;
    if (takesFile)
        file = RequiredWord(Arguments, "a FILE");
    else if (!Arguments.Words.empty())
        throw ECliUsage(command + " takes no file");

    auto database = OpenDatabase(Arguments);
    TCliHost host(database.get());
    int refused = -1; // the exit status when the chip could not be described
    if (Arguments.Has("--chip") && NamesSfdpChip(Arguments.Value("--chip"))) {
        refused = SfdpChipForCommand(host, Arguments, Texts);
    } else if (Arguments.Has("--chip")) {
        SelectChipForOperation(*database, FindChip(*database, Arguments.Value("--chip"), Arguments), host);
        SelectMicrowireOrganisation(Arguments, host.Chip);
    } else if (command == "detect") {
        // Without a chip, ask with the commands every SPI flash knows.
        host.Chip.Family = ctSpiFlash25;
        host.Chip.ChipInfo.RDID = 0x9F;
        host.Chip.ChipInfo.RMDI = 0x90;
    } else {
        throw ECliUsage(command + " needs --chip NAME");
    }

    const TCliOutput output = TCliOutput::Of(Arguments);
    host.Quiet = output.Quiet;
    host.PrintOutcome = !output.Json;
    host.Force = Arguments.Has("--force");
    WarnOfLowVoltage(host, Texts);
    if (Arguments.Has("--chip"))
        output.Detail("chip " + host.Chip.ChipInfo.Manufacture + " " + host.Chip.ChipInfo.ChipName + ": " +
                      std::to_string(host.Chip.ChipInfo.Size) + " bytes, family " +
                      FamilyWord(FamilyOfChipType(host.Chip.ChipInfo.ChipType)));

    ApplyRangeArguments(Arguments, host);
    const int exit = refused >= 0 ? refused : RunOnProgrammer(Arguments, Texts, host, file, Interrupts);
    LogCliOperation(command, file, host, exit, Texts);
    if (output.Json)
        PrintJsonLine(ChipOutcomeJson(Arguments, host, file, exit));
    return exit;
}

// sr and unprotect: the status registers of the SPI flash or 25-series EEPROM --chip names.
int StatusRegisters(const TCliArguments& Arguments, const TMainTexts& Texts) {
    if (!Arguments.Words.empty())
        throw ECliUsage(Arguments.Command + " takes no words");
    if (!Arguments.Has("--chip"))
        throw ECliUsage(Arguments.Command + " needs --chip NAME");
    if (Arguments.Has("--write") && Arguments.Command != "sr")
        throw ECliUsage("--write belongs to sr");
    auto database = OpenDatabase(Arguments);
    TCliHost host(database.get());
    SelectChipForOperation(*database, FindChip(*database, Arguments.Value("--chip"), Arguments), host);
    if (!OpenProgrammer(host, Arguments)) {
        host.ShowError(Texts.Operation.sNoCH341);
        return ceNoProgrammer;
    }
    const TDriverCallCheck check(host.Link.DriverApi());
    const int exit = RunStatusRegisterCommand(Arguments, host.Chip, check.Api(), Texts.Operation);
    if (check.Failures() > 0) {
        host.ShowError(Texts.Operation.sTransferFailed);
        return ceChipFailure;
    }
    return exit;
}

int SelfTest(const TCliArguments& Arguments) {
    if (!Arguments.Words.empty())
        throw ECliUsage("selftest takes no words; name the chip in the socket with --chip");
    std::unique_ptr<TDM> database;
    std::optional<TSelfTestChip> chip;
    if (Arguments.Has("--chip")) {
        database = OpenDatabase(Arguments);
        const TChipListRow row = FindChip(*database, Arguments.Value("--chip"), Arguments);
        TChipInfo info;
        const Family family = FamilyOfChipType(row.ChipType);
        if (family != fmEeprom24 && family != fmSpiFlash25)
            throw ECliUsage(std::string("selftest knows only 24 EEPROM and 25 SPI FLASH chips, not ") +
                            FamilyCaptions[family]);
        database->GetChipInfoList(row.ID, family, info);
        chip = TSelfTestChip{row.ChipName, row.ChipType != 0, info.EepromModel(),
                             static_cast<uint32_t>(std::max(info.Size, 0)), std::nullopt};
        if (!chip->Eeprom && (info.ManufactureID | info.TypeID | info.CapacityID) != 0)
            chip->JedecId = {static_cast<uint8_t>(info.ManufactureID), static_cast<uint8_t>(info.TypeID),
                             static_cast<uint8_t>(info.CapacityID)};
    }
    TCliHost host(database.get());
    if (!OpenProgrammer(host, Arguments)) {
        std::printf("vellcrest-cli selftest\nFAIL programmer not found (driver %s)\n",
                    Driver(Arguments).c_str());
        return ceNoProgrammer;
    }
    return RunSelfTest(host.Link.DriverApi(), Driver(Arguments), chip) ? ceOk : ceChipFailure;
}

uint32_t ParseSize(const std::string& Text, const char* What) {
    uint64_t value = 0;
    const bool hex = Text.rfind("0x", 0) == 0 || Text.rfind("0X", 0) == 0;
    const char* first = Text.data() + (hex ? 2 : 0);
    const auto [end, error] = std::from_chars(first, Text.data() + Text.size(), value, hex ? 16 : 10);
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() || value > 0x7FFFFFFF)
        throw ECliUsage(std::string(What) + " is not a number: " + Text);
    return static_cast<uint32_t>(value);
}

int Convert(const TCliArguments& Arguments, const TMainTexts& Texts) {
    if (Arguments.Words.size() != 2 || !Arguments.Has("--size"))
        throw ECliUsage("convert takes IN OUT --size N [--fill 0xFF]");
    const uint32_t size = ParseSize(Arguments.Value("--size"), "--size");
    const uint32_t fill = ParseSize(Arguments.Value("--fill", "0xFF"), "--fill");
    if (fill > 0xFF)
        throw ECliUsage("--fill takes a byte");
    ConvertBufferFile(Arguments.Words[0], Arguments.Words[1], size, static_cast<uint8_t>(fill),
                      Texts.BufferFile,
                      [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); });
    return ceOk;
}

int Checksum(const TCliArguments& Arguments, const TMainTexts& Texts) {
    if (Arguments.Words.size() != 1)
        throw ECliUsage("checksum takes FILE [--size N] [--fill 0xFF]");
    const std::string& file = Arguments.Words[0];
    const uint32_t fill = ParseSize(Arguments.Value("--fill", "0xFF"), "--fill");
    if (fill > 0xFF)
        throw ECliUsage("--fill takes a byte");
    const uint32_t size = Arguments.Has("--size") ? ParseSize(Arguments.Value("--size"), "--size")
                                                  : BufferFileExtent(file, Texts.BufferFile);
    const std::vector<uint8_t> image =
        LoadBufferImage(file, size, static_cast<uint8_t>(fill), Texts.BufferFile,
                        [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); });
    const TBufferChecksums sums = ComputeChecksums(image.data(), image.size());
    if (TCliOutput::Of(Arguments).Json)
        PrintJsonLine(ChecksumJson(sums)
                          .Add("file", file)
                          .Add("size", static_cast<int64_t>(image.size()))
                          .Add("result", "ok")
                          .Add("exit", ceOk));
    else
        std::fputs(ChecksumLines(sums).c_str(), stdout);
    return ceOk;
}

// Both files become buffers as checksum makes them (--size for both, else each its own extent).
int Compare(const TCliArguments& Arguments, const TMainTexts& Texts) {
    if (Arguments.Words.size() != 2)
        throw ECliUsage("compare takes A B [--size N]");
    std::vector<uint8_t> images[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& file = Arguments.Words[i];
        const uint32_t size = Arguments.Has("--size") ? ParseSize(Arguments.Value("--size"), "--size")
                                                      : BufferFileExtent(file, Texts.BufferFile);
        images[i] = LoadBufferImage(file, size, 0xFF, Texts.BufferFile, [](const std::string& Text) {
            std::fprintf(stderr, "%s\n", Text.c_str());
        });
    }
    const TBufferComparison result =
        CompareBuffers(images[0].data(), images[0].size(), images[1].data(), images[1].size());
    const int exit = result.Equal() ? ceOk : ceChipFailure;
    const std::string& a = Arguments.Words[0];
    const std::string& b = Arguments.Words[1];
    if (TCliOutput::Of(Arguments).Json)
        PrintJsonLine(
            ComparisonJson(result, a, b).Add("result", exit == ceOk ? "equal" : "differ").Add("exit", exit));
    else
        std::fputs(ComparisonLines(result, a, b).c_str(), stdout);
    return exit;
}

} // namespace

void PrintCliUsage(std::FILE* Stream) {
    std::fputs(
        "usage: vellcrest-cli [--driver NAME] [--db FILE] [--lang ID] [--json] [--quiet] [-v] COMMAND ...\n"
        "chip database:\n"
        "  list [--family 24|25|25e|93] [--manufacturer NAME]   one chip per line\n"
        "  info CHIP [--manufacturer NAME] [--family 24|25|25e|93]\n"
        "  search PATTERN                                 '*' matches any run of characters\n"
        "programmer (--chip NAME [--manufacturer NAME] [--family 24|25|25e|93]):\n"
        "  devices                     the programmers present: INDEX PATH SERIAL, one per line\n"
        "  --device N                  the programmer with device index N (default 0), on every\n"
        "                              command that uses the programmer\n"
        "  status                      connection state and the SPI flash's JEDEC ID\n"
        "  detect [-v]                 the SPI flash in the socket: every chip that fits as MAKER NAME\n"
        "                              (--chip picks among several; -v prints the IDs read)\n"
        "  read FILE | write FILE [--no-verify] | verify FILE | erase | blank\n"
        "  auto FILE [--steps erase,blank,program,smart,verify] [--smart]\n"
        "  write FILE --smart          only the sectors that differ from the chip: erased where needed,\n"
        "                              programmed and read back\n"
        "  --range START:END           read, write, verify, erase, blank or auto on a part of the chip\n"
        "                              (hex 0x... or decimal, END exclusive; erase: whole sectors)\n"
        "  sr [--write SR1=0x00[,SR2=0x02]] [--lock-permanently]   status registers, bits, protected range\n"
        "  unprotect                   removes the chip's write protection (BP, CMP, global unlock)\n"
        "  write, erase, auto: --unprotect (also CMP/SR2, global unlock), --reprotect (put it back after)\n"
        "  selftest [--chip NAME]      checks of the programmer to paste into a bug report\n"
        "  options: --fast-read, --aai, --org 8|16 (word size of a 93-series chip with an ORG pin)\n"
        "  --force                     erase, write and auto go on when the chip in the socket\n"
        "                              answers other IDs (never with an empty socket)\n"
        "files:\n"
        "  convert IN OUT --size N [--fill 0xFF]      raw binary, Intel HEX (.hex), S-records (.s19...)\n"
        "  checksum FILE [--size N] [--fill 0xFF]     crc32, sha256 and sum16 of the buffer FILE makes\n"
        "  compare A B [--size N]                     the differing ranges; exit 0 equal, 1 differ\n"
        "--json: one JSON object per line (list, search, info, status, devices, checksum, compare and\n"
        "the chip commands);\n"
        "--quiet: the outcome only; -v, --verbose: driver and probe details on stderr.\n"
        "--driver defaults to DriverDLL of Config.ini, else USBIOX.DLL; CH341SIM.DLL is the emulated\n"
        "programmer. Ctrl+C stops a chip operation after the current page, sector or status poll.\n"
        "Exit status: 0 done, 1 chip failure, stopped or nothing found, 2 usage, file or database\n"
        "error, 3 no programmer (or none with the --device index), 4 several chips fit (detect).\n"
        "--help shows this, --version the version.\n",
        Stream);
}

int RunCliCommand(const TCliArguments& Arguments, TInterruptWatch& Interrupts) {
    TMainTexts texts;
    TLangManager languages;
    ApplyLanguage(texts, Arguments, languages);
    const std::string& command = Arguments.Command;
    if (command == "status")
        return Status(Arguments, texts);
    if (command == "devices")
        return Devices(Arguments);
    if ((command == "convert" || command == "selftest") && TCliOutput::Of(Arguments).Json)
        throw ECliUsage(command + " has no --json output");
    if (command == "convert")
        return Convert(Arguments, texts);
    if (command == "checksum")
        return Checksum(Arguments, texts);
    if (command == "compare")
        return Compare(Arguments, texts);
    if (command == "selftest")
        return SelfTest(Arguments);
    if (command == "sr" || command == "unprotect")
        return StatusRegisters(Arguments, texts);
    if (command == "list") {
        if (!Arguments.Words.empty())
            throw ECliUsage("list takes no words; use --family and --manufacturer");
        auto database = OpenDatabase(Arguments);
        const auto family = FamilyOption(Arguments);
        const std::string maker = Arguments.Value("--manufacturer");
        std::vector<TChipListRow> rows;
        for (const auto& row : AllChips(*database))
            if ((!family || FamilyOfChipType(row.ChipType) == *family) &&
                (maker.empty() || ascii::SameText(row.Manufacture, maker)))
                rows.push_back(row);
        return PrintRows(rows, TCliOutput::Of(Arguments), texts);
    }
    if (command == "search") {
        auto database = OpenDatabase(Arguments);
        database->OpenChipSearch(TDM::ChipSearchFilter(ascii::ToUpper(RequiredWord(Arguments, "a PATTERN"))));
        return PrintRows(database->ReadChipRows(), TCliOutput::Of(Arguments), texts);
    }
    if (command == "info") {
        auto database = OpenDatabase(Arguments);
        const TChipListRow chip = FindChip(*database, RequiredWord(Arguments, "a CHIP name"), Arguments);
        TChipInfo info;
        database->GetChipInfoList(chip.ID, FamilyOfChipType(chip.ChipType), info);
        if (TCliOutput::Of(Arguments).Json)
            PrintJsonLine(ChipInfoJson(info));
        else
            PrintChipInfo(info);
        return ceOk;
    }
    if (command == "detect" || command == "read" || command == "write" || command == "verify" ||
        command == "erase" || command == "blank" || command == "auto")
        return ChipOperation(Arguments, texts, Interrupts);
    throw ECliUsage(command.empty() ? "no command" : "unknown command " + command);
}
