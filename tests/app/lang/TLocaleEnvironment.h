#pragma once

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

// Sets the locale variables that choose the language of messages for the life of the object and puts
// back what the process had; nullptr leaves a variable unset.
class TLocaleEnvironment {
public:
    TLocaleEnvironment(const char* LcAll, const char* LcMessages, const char* Lang) {
        const std::array<const char*, 3> values{LcAll, LcMessages, Lang};
        for (size_t i = 0; i < Names.size(); ++i) {
            if (const char* old = std::getenv(Names[i]))
                Saved[i] = old;
            Set(Names[i], values[i]);
        }
    }
    ~TLocaleEnvironment() {
        for (size_t i = 0; i < Names.size(); ++i)
            Set(Names[i], Saved[i] ? Saved[i]->c_str() : nullptr);
    }
    TLocaleEnvironment(const TLocaleEnvironment&) = delete;
    TLocaleEnvironment& operator=(const TLocaleEnvironment&) = delete;

private:
    static void Set(const char* Name, const char* Value) {
        if (Value != nullptr)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }

    static constexpr std::array<const char*, 3> Names{"LC_ALL", "LC_MESSAGES", "LANG"};
    std::array<std::optional<std::string>, 3> Saved;
};
