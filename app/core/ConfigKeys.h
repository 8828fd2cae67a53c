#pragma once

// Config.ini: file name, sections, keys and their defaults.
namespace ConfigKeys {

inline constexpr const char* FileName = "Config.ini";

inline constexpr const char* Config = "Config";
inline constexpr const char* Language = "Language";
inline constexpr int LanguageDefault = 2052; // Chinese (PRC), the built-in language
inline constexpr const char* DriverDLL = "DriverDLL";
inline constexpr const char* DriverDLLDefault = "USBIOX.DLL";
inline constexpr const char* ChipType = "ChipType";
inline constexpr const char* ManuIndex24 = "24ChipManuIndex";
inline constexpr const char* ManuIndex25 = "25ChipManuIndex";
inline constexpr const char* ChipIndex24 = "Default24ChipIndex";
inline constexpr const char* ChipIndex25 = "Default25ChipIndex";
// The remembered positions of every family, in Family order.
inline constexpr const char* ManuIndex[] = {ManuIndex24, ManuIndex25, "25EChipManuIndex", "93ChipManuIndex"};
inline constexpr const char* ChipIndex[] = {ChipIndex24, ChipIndex25, "Default25EChipIndex",
                                            "Default93ChipIndex"};
// The device index of the programmer chosen last among several.
inline constexpr const char* ProgrammerIndex = "ProgrammerIndex";
// The word size last chosen for a 93-series chip with an ORG pin: 8 or 16.
inline constexpr const char* MicrowireOrg = "93ChipOrg";

// The main window where the user left it (absent until the program ends once).
inline constexpr const char* Window = "Window";
inline constexpr const char* WindowLeft = "Left";
inline constexpr const char* WindowTop = "Top";
inline constexpr const char* WindowWidth = "Width";
inline constexpr const char* WindowHeight = "Height";
inline constexpr const char* WindowMaximized = "Maximized";
inline constexpr const char* LogPanelShown = "LogPanel";

// The chip picked last among several sharing an ID: key = the ID in hex, value = "maker|name".
inline constexpr const char* ChipChoice = "ChipChoice";

inline constexpr const char* OperOption = "OperOption";
inline constexpr const char* IsWriteCompleteVerify = "IsWriteCompleteVerify";
inline constexpr const char* UseFastRead = "UseFastRead";
inline constexpr const char* UseAAI = "UseAAI";
inline constexpr const char* Reprotect = "Reprotect";
inline constexpr const char* IsClean = "IsClean";
inline constexpr const char* IsChkBlank = "IsChkBlank";
inline constexpr const char* IsProgramming = "IsProgramming";
inline constexpr const char* IsVerify = "IsVerify";
inline constexpr const char* SmartWrite = "SmartWrite";

// The files opened or saved last: File1 (newest) to File8.
inline constexpr const char* RecentFiles = "RecentFiles";
inline constexpr const char* RecentFileKey = "File";

} // namespace ConfigKeys
