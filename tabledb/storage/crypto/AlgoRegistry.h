#pragma once

// The two process-wide tables that turn an algorithm name from a file into an algorithm class.
// Names are found ignoring case. Registering a class that is already listed replaces its name;
// a new class is appended. Both tables hold the built-in algorithms from first use on.

#include "crypto/DataProcessAlgo.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

template <typename TAlgo>
class TAlgoRegistry {
public:
    using TFactory = std::function<std::unique_ptr<TAlgo>(TNqDBFileIO* owner)>;
    struct TEntry {
        std::string ClassName;
        std::string Name;
        TFactory Create;
    };

    void Register(const std::string& className, const std::string& name, TFactory create);
    // The entry registered under the name (ignoring case), if any.
    [[nodiscard]] std::optional<TEntry> Find(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> Names() const;

private:
    mutable std::mutex FMutex;
    std::vector<TEntry> FEntries;
};

class TCompressAlgo;
class TEncryptAlgo;

[[nodiscard]] TAlgoRegistry<TCompressAlgo>& CompressAlgoRegistry();
[[nodiscard]] TAlgoRegistry<TEncryptAlgo>& EncryptAlgoRegistry();
