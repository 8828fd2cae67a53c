#include "StartupLanguage.h"

#include "ConfigKeys.h"
#include "LocaleLanguage.h"
#include "TIniFile.h"
#include "TIniLangFileStorage.h"

int StartupLanguageID(const TIniFile& Config, const TIniLangFileStorage& Storage) {
    if (!Config.ReadString(ConfigKeys::Config, ConfigKeys::Language, "").empty())
        return Config.ReadInteger(ConfigKeys::Config, ConfigKeys::Language, ConfigKeys::LanguageDefault);
    const int fromLocale = LocaleLanguageID(MessagesLocale(), Storage.Languages());
    return fromLocale != 0 ? fromLocale : ConfigKeys::LanguageDefault;
}
