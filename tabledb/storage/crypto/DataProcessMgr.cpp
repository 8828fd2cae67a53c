/*
 * Implements the shared manager, which looks an algorithm up in its registry and keeps one object
 * of that class, and the encryption manager, which forwards key and mode calls and wraps each
 * buffer or stream operation so that the algorithm's Done follows it.
 */
#include "crypto/DataProcessMgr.h"

#include "NqError.h"
#include "ScopeGuard.h"
#include "crypto/CompAlgoZlib.h"
#include "crypto/EncAlgo.h"

template <typename TAlgo>
void TDataProcessMgr<TAlgo>::SelectAlgo(const std::string& name) {
    const auto entry = Registry().Find(name);
    if (!entry)
        throw ENqDBError(NotFoundMessage(name));
    // Keeping the current object preserves its key and mode, and also its progress handlers, which
    // are copied only when an object is created.
    if (FAlgo && entry->ClassName == FAlgo->ClassName())
        return;
    // The old object is destroyed before the factory runs; if the factory throws, the manager is
    // left with no algorithm.
    FAlgo.reset();
    FAlgo = entry->Create(FOwner);
    FAlgo->OnEncodeProgress = OnEncodeProgress;
    FAlgo->OnDecodeProgress = OnDecodeProgress;
}

template <typename TAlgo>
TAlgo& TDataProcessMgr<TAlgo>::Algo() const {
    if (!FAlgo)
        throw ENqDBError("常规错误!");
    return *FAlgo;
}

template <typename TAlgo>
TBytes TDataProcessMgr<TAlgo>::EncodeStream(std::span<const std::uint8_t> source) {
    return Algo().EncodeStream(source);
}

template <typename TAlgo>
TBytes TDataProcessMgr<TAlgo>::DecodeStream(std::span<const std::uint8_t> source) {
    return Algo().DecodeStream(source);
}

template class TDataProcessMgr<TCompressAlgo>;
template class TDataProcessMgr<TEncryptAlgo>;

namespace {
// Ends the message also when the cipher fails half-way.
[[nodiscard]] auto EndMessageOnExit(TEncryptAlgo& algo) {
    return TScopeGuard([&algo] { algo.Done(); });
}
} // namespace

void TEncryptMgr::SetMode(std::uint8_t mode) {
    Algo().SetMode(mode);
}

void TEncryptMgr::InitKey(std::string_view passwordUtf8) {
    Algo().InitKey(passwordUtf8);
}

void TEncryptMgr::Done() {
    Algo().Done();
}

void TEncryptMgr::EncodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) {
    TEncryptAlgo& algo = Algo();
    // Done runs when the guard leaves scope: after the operation on a normal return, and during
    // unwinding when it throws.
    const auto end = EndMessageOnExit(algo);
    algo.EncodeBuffer(source, target, length);
}

void TEncryptMgr::DecodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) {
    TEncryptAlgo& algo = Algo();
    const auto end = EndMessageOnExit(algo);
    algo.DecodeBuffer(source, target, length);
}

TBytes TEncryptMgr::EncodeStream(std::span<const std::uint8_t> source) {
    TEncryptAlgo& algo = Algo();
    const auto end = EndMessageOnExit(algo);
    return algo.EncodeStream(source);
}

TBytes TEncryptMgr::DecodeStream(std::span<const std::uint8_t> source) {
    TEncryptAlgo& algo = Algo();
    const auto end = EndMessageOnExit(algo);
    return algo.DecodeStream(source);
}
