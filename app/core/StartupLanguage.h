#pragma once

class TIniFile;
class TIniLangFileStorage;

// The language the program and vellcrest-cli start in: Language of Config.ini when it has one, else
// the language of the user's locale when Storage has a language file for it, else the built-in
// Chinese.
[[nodiscard]] int StartupLanguageID(const TIniFile& Config, const TIniLangFileStorage& Storage);
