#pragma once

#include "TIniLangFileStorage.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The language manager: which language is current, the program's translatable text variables and
// who is told when the language changes.
//
// Switching to a language (SetCurrentLanguageIndex) loads its table, gives every registered variable
// its translation (a variable whose key the language lacks keeps its present text), calls the
// listeners in registration order and finally runs the window translator the GUI installed, which
// translates every open window. Switching to no language brings the built-in texts back: every
// variable gets the text it had when it was registered, every text array the text it had when it was
// first translated. Everything runs on the GUI thread.
//
// Registered variables and listener objects must stay alive while registered, or be unregistered.
// Every manager enters a process-wide list on creation and leaves it on destruction;
// ActiveLangManager() is the first of them.
class TLangManager {
public:
    using TListenerProc = void (*)(void* Object);
    using TWindowTranslator = std::function<void(TLangManager&)>;

    // The identifier of the built-in texts (Chinese), the language in force when no file is current.
    static constexpr int BuiltInLanguageID = 2052;
    // The language menu's entry for the built-in texts, in its own language.
    static constexpr const char* BuiltInLanguageName = "中文 (Chinese)";

    // The line break a "<BR>" (any letter case) of a language file becomes.
    static constexpr std::string_view LineBreak = "\n";

    TLangManager();
    ~TLangManager();
    TLangManager(const TLangManager&) = delete;
    TLangManager& operator=(const TLangManager&) = delete;

    [[nodiscard]] TIniLangFileStorage& LanguageStorage() { return FStorage; }
    [[nodiscard]] const TIniLangFileStorage& LanguageStorage() const { return FStorage; }

    // The index of the current language in LanguageStorage().Languages(), -1 when none is current
    // (also after the folder was scanned again).
    [[nodiscard]] int CurrentLanguageIndex() const { return FStorage.CurrentIndex(); }
    // Switches to language Index; an index outside the list means no language. Choosing the current
    // language does nothing. Throws std::logic_error when called from inside a switch.
    void SetCurrentLanguageIndex(int Index);
    // The identifier of the current language, 0 when none is current.
    [[nodiscard]] int CurrentLanguageID() const;

    // Adds a listener once (a procedure/object pair already present is not added again).
    void AddLanguageListener(TListenerProc Procedure, void* Object);
    void RemoveLanguageListener(TListenerProc Procedure, void* Object);
    // The same for a member function: AddLanguageListener<&TFrmMain::RefreshTexts>(this).
    template <auto Method, typename T>
    void AddLanguageListener(T* Object) {
        AddLanguageListener(&CallMember<Method, T>, Object);
    }
    template <auto Method, typename T>
    void RemoveLanguageListener(T* Object) {
        RemoveLanguageListener(&CallMember<Method, T>, Object);
    }

    // Remembers Variable under Key, and its present text as the built-in one; it is translated at every
    // switch. Registering a variable again replaces its key.
    void RegisterTextVariable(std::string& Variable, std::string Key);
    void UnregisterTextVariable(const std::string& Variable);
    [[nodiscard]] std::vector<std::string> RegisteredKeys() const;

    // Entry i takes LookupText(Key + decimal i) when that is not empty; with no language current it
    // takes back the text it had when first given here.
    void TranslateTextArray(std::span<std::string> Entries, const std::string& Key) const;
    // The current language's text for Key with every "<BR>" turned into LineBreak; empty when no
    // language is current or the key is missing.
    [[nodiscard]] std::string LookupText(const std::string& Key) const;

    // Installed by the GUI: translates every open window after the listeners ran.
    void SetWindowTranslator(TWindowTranslator Translator) { FWindowTranslator = std::move(Translator); }

    // While recording, every key LookupText is asked for is kept (once, in first-asked order), so a
    // test can learn every key the program looks up.
    void StartRecordingLookups();
    [[nodiscard]] std::vector<std::string> StopRecordingLookups();

private:
    template <auto Method, typename T>
    static void CallMember(void* Object) {
        (static_cast<T*>(Object)->*Method)();
    }

    struct TTextVariable {
        std::string* Variable;
        std::string Key;
        std::string BuiltIn;
    };
    struct TListener {
        TListenerProc Procedure;
        void* Object;
        bool operator==(const TListener&) const = default;
    };
    struct TRecorder;

    TIniLangFileStorage FStorage;
    std::vector<TTextVariable> FVariables;
    std::vector<TListener> FListeners;
    TWindowTranslator FWindowTranslator;
    bool FSwitching = false;
    std::unique_ptr<TRecorder> FRecorder;
    mutable std::map<const std::string*, std::string> FArrayBuiltIns;
};

// The first language manager alive, null when there is none.
[[nodiscard]] TLangManager* ActiveLangManager();
