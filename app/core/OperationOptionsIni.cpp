#include "OperationOptionsIni.h"

#include "ConfigKeys.h"

namespace {

// The keys in their file order, with the option each holds.
struct TOptionKey {
    const char* Key;
    bool TOperationOptions::*Option;
};

constexpr TOptionKey OptionKeys[] = {
    {ConfigKeys::IsWriteCompleteVerify, &TOperationOptions::IsWriteCompleteVerify},
    {ConfigKeys::UseFastRead, &TOperationOptions::UseFastRead},
    {ConfigKeys::UseAAI, &TOperationOptions::UseAAI},
    {ConfigKeys::IsClean, &TOperationOptions::IsClean},
    {ConfigKeys::IsChkBlank, &TOperationOptions::IsChkBlank},
    {ConfigKeys::IsProgramming, &TOperationOptions::IsProgramming},
    {ConfigKeys::IsVerify, &TOperationOptions::IsVerify},
    {ConfigKeys::SmartWrite, &TOperationOptions::SmartWrite},
    // Added after the first seven: older files simply lack it.
    {ConfigKeys::Reprotect, &TOperationOptions::Reprotect},
};

} // namespace

TOperationOptions ReadOperationOptions(const TIniFile& Ini) {
    TOperationOptions options;
    for (const auto& key : OptionKeys)
        options.*key.Option = Ini.ReadBool(ConfigKeys::OperOption, key.Key, options.*key.Option);
    return options;
}

void WriteOperationOptions(TIniFile& Ini, const TOperationOptions& Options) {
    for (const auto& key : OptionKeys)
        Ini.WriteBool(ConfigKeys::OperOption, key.Key, Options.*key.Option);
}
