/*
 * Keeps, per algorithm base type, a mutex-guarded list of class name, lookup name and factory, and
 * builds the two process-wide registries lazily; each accessor adds the built-in algorithms once,
 * on its first call, before returning the reference.
 */
#include "crypto/AlgoRegistry.h"

#include "NqAnsiCodePage.h"
#include "crypto/CompAlgoZlib.h"
#include "crypto/EncAlgo.h"

template <typename TAlgo>
void TAlgoRegistry<TAlgo>::Register(const std::string& className, const std::string& name, TFactory create) {
    std::lock_guard lock(FMutex);
    // Matching is by class name with exact case, so a class registered twice keeps its first
    // position in the list.
    for (auto& entry : FEntries)
        if (entry.ClassName == className) {
            entry.Name = name;
            entry.Create = std::move(create);
            return;
        }
    FEntries.push_back({className, name, std::move(create)});
}

template <typename TAlgo>
std::optional<typename TAlgoRegistry<TAlgo>::TEntry>
TAlgoRegistry<TAlgo>::Find(const std::string& name) const {
    std::lock_guard lock(FMutex);
    // Scans in registration order, so if two classes share a name the earlier one wins; the entry
    // comes back as a copy, so its factory stays usable after the lock is released.
    for (const auto& entry : FEntries)
        if (SameTextIgnoringCase(entry.Name, name))
            return entry;
    return std::nullopt;
}

template <typename TAlgo>
std::vector<std::string> TAlgoRegistry<TAlgo>::Names() const {
    std::lock_guard lock(FMutex);
    std::vector<std::string> names;
    for (const auto& entry : FEntries)
        names.push_back(entry.Name);
    return names;
}

// The member bodies live only in this file, so these two instantiations are the only ones other
// files can link against.
template class TAlgoRegistry<TCompressAlgo>;
template class TAlgoRegistry<TEncryptAlgo>;

namespace {
template <typename TBase, typename TClass>
std::unique_ptr<TBase> Make(TNqDBFileIO* owner) {
    return std::make_unique<TClass>(owner);
}
} // namespace

TAlgoRegistry<TCompressAlgo>& CompressAlgoRegistry() {
    static TAlgoRegistry<TCompressAlgo> registry;
    static std::once_flag filled;
    std::call_once(filled,
                   [] { registry.Register("TCompAlgo_Zlib", "ZLIB", Make<TCompressAlgo, TCompAlgo_Zlib>); });
    return registry;
}

TAlgoRegistry<TEncryptAlgo>& EncryptAlgoRegistry() {
    static TAlgoRegistry<TEncryptAlgo> registry;
    static std::once_flag filled;
    std::call_once(filled, [] {
        registry.Register("TEncAlgo_Blowfish", "Blowfish", Make<TEncryptAlgo, TEncAlgo_Blowfish>);
        registry.Register("TEncAlgo_Twofish", "Twofish", Make<TEncryptAlgo, TEncAlgo_Twofish>);
        registry.Register("TEncAlgo_Gost", "Gost", Make<TEncryptAlgo, TEncAlgo_Gost>);
    });
    return registry;
}
