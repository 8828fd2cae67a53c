#pragma once

// What the engine asks of the program around it: a password when a file needs one and none was given,
// and a busy indication while a filter runs. A program with a desktop installs its dialog and cursor;
// without them the login answers "cancel" and nothing is shown.

#include <functional>
#include <optional>
#include <string>

class TNqHostHooks {
public:
    // Gets the database's path; returns the typed password, or nullopt when the user cancels.
    using TLoginPrompt = std::function<std::optional<std::string>(const std::string& databasePath)>;
    // true when a long operation starts, false when it ends.
    using TBusyIndicator = std::function<void(bool busy)>;

    // An empty function restores the default.
    static void SetLoginPrompt(TLoginPrompt prompt);
    static void SetBusyIndicator(TBusyIndicator indicator);

    [[nodiscard]] static std::optional<std::string> AskPassword(const std::string& databasePath);
    static void ShowBusy(bool busy);
};

// Shows the busy indication for a scope.
class TNqBusyScope {
public:
    explicit TNqBusyScope(bool show) : FShown(show) {
        if (FShown)
            TNqHostHooks::ShowBusy(true);
    }
    ~TNqBusyScope() {
        if (FShown)
            TNqHostHooks::ShowBusy(false);
    }
    TNqBusyScope(const TNqBusyScope&) = delete;
    TNqBusyScope& operator=(const TNqBusyScope&) = delete;

private:
    bool FShown;
};
