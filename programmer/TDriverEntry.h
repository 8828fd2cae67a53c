#pragma once

#include "DriverAbi.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <typename Function>
class TDriverEntry;

// One entry point of the driver library, called as the function itself. The C entry points carry no
// context, so what the program adds to a call lives here, in the entry the caller holds:
// - OnDevice: the call goes to one device whatever index the caller passes, so an operation written
//   for device 0 runs on the programmer the user chose;
// - CountingFailuresIn: every call that answers 0 (failure) raises a counter the caller owns.
// A default entry is null; calling it is a fault, as calling a null pointer would be.
template <typename Result, typename... Rest>
class TDriverEntry<Result (*)(uint32_t, Rest...)> {
public:
    using Pointer = Result (*)(uint32_t, Rest...);

    constexpr TDriverEntry() = default;
    constexpr TDriverEntry(std::nullptr_t) {}
    // Implicit, so an entry is bound and compared as the pointer it wraps.
    constexpr TDriverEntry(Pointer Function) : Entry(Function) {}

    Result operator()(uint32_t Index, Rest... Arguments) const {
        const uint32_t device = Redirected ? Device : Index;
        if constexpr (std::is_void_v<Result>) {
            Entry(device, Arguments...);
        } else {
            const Result result = Entry(device, Arguments...);
            if (Failures != nullptr && result == 0)
                ++*Failures;
            return result;
        }
    }

    // The library's own function, without what this entry adds: for a driver's export table.
    [[nodiscard]] constexpr Pointer Function() const { return Entry; }

    // This entry, addressed to device Index whatever index its callers pass.
    [[nodiscard]] TDriverEntry OnDevice(uint32_t Index) const {
        TDriverEntry entry = *this;
        entry.Redirected = true;
        entry.Device = Index;
        return entry;
    }
    // This entry, counting its failed calls in Count, which must outlive every copy that counts.
    [[nodiscard]] TDriverEntry CountingFailuresIn(int& Count) const requires std::is_same_v<Result, int32_t> {
        TDriverEntry entry = *this;
        entry.Failures = &Count;
        return entry;
    }

    friend constexpr bool operator==(const TDriverEntry& Entry, std::nullptr_t) {
        return Entry.Entry == nullptr;
    }

private:
    Pointer Entry = nullptr;
    bool Redirected = false;
    uint32_t Device = 0;
    int* Failures = nullptr;
};

using TSpiBatchEntry = TDriverEntry<DriverSpiBatchFn>;
using TEepromPagesEntry = TDriverEntry<DriverWriteEepromFn>;
