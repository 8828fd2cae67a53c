#pragma once

#include "TLanguageItem.h"

#include <string>
#include <vector>

// The user's locale for messages: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// (the order in which POSIX lets them override each other), empty when none is.
[[nodiscard]] std::string MessagesLocale();

// The language file that fits a locale name such as "ru_RU.UTF-8" or "de_AT@euro": the first whose
// language has the locale's language and country, else the first with its language alone. Returns its
// identifier, 0 when none fits or for the C and POSIX locales.
[[nodiscard]] int LocaleLanguageID(const std::string& Locale, const std::vector<TLanguageItem>& Languages);
