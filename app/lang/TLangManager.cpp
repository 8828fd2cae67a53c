/*
 * Keeps a process-wide list of managers and runs language switching. SetCurrentLanguageIndex loads
 * the storage's table, rewrites every registered variable through LookupText, calls a snapshot of
 * the listeners and runs the window translator last. LookupText is the one path to translated
 * text: it reads the storage only while a language is current, turns "<br>" tags into LineBreak
 * and, while a recorder exists, notes each key the first time it is asked for. Text arrays keep
 * their first texts in FArrayBuiltIns, keyed by each entry's address.
 */
#include "TLangManager.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace {

// A function-local static exists before the first manager's constructor runs, whatever the order
// of static initialisation. Entries stay in construction order, so ActiveLangManager's front() is
// the oldest living manager.
std::vector<TLangManager*>& Managers() {
    static std::vector<TLangManager*> managers;
    return managers;
}

// Checks only the first four characters and ignores anything after them. ASCII capitals are
// lowered by adding 32, so "<BR>x" and "<Br>" match, while "<br" is too short and gives false.
bool IsBreakTag(std::string_view Text) {
    constexpr std::string_view tag = "<br>";
    if (Text.size() < tag.size())
        return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        char c = Text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != tag[i])
            return false;
    }
    return true;
}

} // namespace

// Seen holds each key once, and Keys keeps the keys in the order they were first asked for.
struct TLangManager::TRecorder {
    std::vector<std::string> Keys;
    std::unordered_set<std::string> Seen;
};

TLangManager::TLangManager() {
    Managers().push_back(this);
}

TLangManager::~TLangManager() {
    // Removes every entry equal to this manager and does nothing when none is there.
    std::erase(Managers(), this);
}

TLangManager* ActiveLangManager() {
    return Managers().empty() ? nullptr : Managers().front();
}

// An out-of-range index becomes -1 before the no-op test. For example, 7 with three languages
// while none is current returns at once. That test comes before the FSwitching test, so a listener
// that selects the current language does not throw. The guard clears FSwitching even when loading
// or a listener throws.
void TLangManager::SetCurrentLanguageIndex(int Index) {
    if (Index < 0 || static_cast<size_t>(Index) >= FStorage.Languages().size())
        Index = -1;
    if (Index == CurrentLanguageIndex())
        return;
    if (FSwitching)
        throw std::logic_error("The language cannot be changed while it is being changed");
    FSwitching = true;
    const TScopeGuard endSwitch([this] { FSwitching = false; });

    FStorage.LoadLanguage(Index);
    // A language that lacks a key leaves the variable as it is, which may be the previous
    // language's text. Only a switch to no language restores BuiltIn.
    for (const auto& variable : FVariables)
        if (std::string text = LookupText(variable.Key); !text.empty())
            *variable.Variable = std::move(text);
        else if (CurrentLanguageIndex() < 0)
            *variable.Variable = variable.BuiltIn;
    // A listener may add or remove listeners; the ones removed meanwhile are not called.
    const auto listeners = FListeners;
    // The loop runs over the copy, but each listener is first looked up in the live list. A
    // listener removed by an earlier one is skipped, and one added during the switch is first
    // called at the next switch.
    for (const auto& listener : listeners)
        if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
            listener.Procedure(listener.Object);
    if (FWindowTranslator)
        FWindowTranslator(*this);
}

int TLangManager::CurrentLanguageID() const {
    const int index = CurrentLanguageIndex();
    // The index is checked to be non-negative before the cast, so it is a valid position in
    // Languages().
    return index < 0 ? 0 : FStorage.Languages()[static_cast<size_t>(index)].LanguageID;
}

void TLangManager::AddLanguageListener(TListenerProc Procedure, void* Object) {
    const TListener listener{Procedure, Object};
    // A pair counts as a duplicate only when both the procedure and the object match.
    if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
        FListeners.push_back(listener);
}

void TLangManager::RemoveLanguageListener(TListenerProc Procedure, void* Object) {
    std::erase(FListeners, TListener{Procedure, Object});
}

// Variables are found by address. Registering again changes only the key and keeps the BuiltIn
// text from the first registration.
void TLangManager::RegisterTextVariable(std::string& Variable, std::string Key) {
    for (auto& variable : FVariables)
        if (variable.Variable == &Variable) {
            variable.Key = std::move(Key);
            return;
        }
    FVariables.push_back({&Variable, std::move(Key), Variable});
}

void TLangManager::UnregisterTextVariable(const std::string& Variable) {
    std::erase_if(FVariables, [&](const TTextVariable& v) { return v.Variable == &Variable; });
    // Also drops any array text stored under this address, so a later string at the same address
    // does not inherit it.
    FArrayBuiltIns.erase(&Variable);
}

std::vector<std::string> TLangManager::RegisteredKeys() const {
    std::vector<std::string> keys;
    for (const auto& variable : FVariables)
        keys.push_back(variable.Key);
    return keys;
}

void TLangManager::TranslateTextArray(std::span<std::string> Entries, const std::string& Key) const {
    for (size_t i = 0; i < Entries.size(); ++i) {
        // try_emplace stores the entry's text only the first time its address is seen. For key
        // "Items", entry 2 looks up "Items2". An array whose storage has moved gets new addresses
        // and therefore new built-in texts.
        const auto builtIn = FArrayBuiltIns.try_emplace(&Entries[i], Entries[i]).first;
        if (std::string text = LookupText(Key + std::to_string(i)); !text.empty())
            Entries[i] = std::move(text);
        else if (CurrentLanguageIndex() < 0)
            Entries[i] = builtIn->second;
    }
}

std::string TLangManager::LookupText(const std::string& Key) const {
    // Keys are recorded before the no-language check, so they are collected even while no language
    // is current.
    if (FRecorder && FRecorder->Seen.insert(Key).second)
        FRecorder->Keys.push_back(Key);
    const std::string* value = CurrentLanguageIndex() < 0 ? nullptr : FStorage.Find(Key);
    if (!value)
        return {};
    std::string text;
    text.reserve(value->size());
    // For "A<br>B", i=1 finds the tag, appends LineBreak and skips four characters, giving "A\nB".
    // A '<' that starts no tag is copied as it is.
    for (size_t i = 0; i < value->size();) {
        if ((*value)[i] == '<' && IsBreakTag(std::string_view(*value).substr(i))) {
            text += LineBreak;
            i += 4;
        } else {
            text += (*value)[i++];
        }
    }
    return text;
}

void TLangManager::StartRecordingLookups() {
    // Calling this again replaces the recorder and drops the keys recorded so far.
    FRecorder = std::make_unique<TRecorder>();
}

std::vector<std::string> TLangManager::StopRecordingLookups() {
    std::vector<std::string> keys;
    // Without a recorder, the result is an empty vector.
    if (FRecorder)
        keys = std::move(FRecorder->Keys);
    FRecorder.reset();
    return keys;
}
