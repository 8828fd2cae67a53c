#pragma once

// The per-file holders of the selected compression and encryption algorithm. A manager starts with
// no algorithm; using it before SelectAlgo fails with "常规错误!".

#include "crypto/AlgoRegistry.h"
#include "crypto/DataProcessAlgo.h"

#include <memory>
#include <string>

class TCompressAlgo;
class TEncryptAlgo;

template <typename TAlgo>
class TDataProcessMgr {
public:
    explicit TDataProcessMgr(TNqDBFileIO* owner) : FOwner(owner) {}
    virtual ~TDataProcessMgr() = default;
    TDataProcessMgr(const TDataProcessMgr&) = delete;
    TDataProcessMgr& operator=(const TDataProcessMgr&) = delete;

    // Looks the name up; creates a new object only when the name stands for another class than the
    // current one. Fails with the manager's "not found" message for an unregistered name.
    void SelectAlgo(const std::string& name);
    [[nodiscard]] bool HasAlgo() const { return FAlgo != nullptr; }
    [[nodiscard]] TAlgo& Algo() const;

    [[nodiscard]] virtual TBytes EncodeStream(std::span<const std::uint8_t> source);
    [[nodiscard]] virtual TBytes DecodeStream(std::span<const std::uint8_t> source);

    // Handed to every algorithm object the manager creates.
    TProgressEvent OnEncodeProgress;
    TProgressEvent OnDecodeProgress;

protected:
    [[nodiscard]] virtual TAlgoRegistry<TAlgo>& Registry() const = 0;
    [[nodiscard]] virtual std::string NotFoundMessage(const std::string& name) const = 0;

private:
    TNqDBFileIO* FOwner;
    std::unique_ptr<TAlgo> FAlgo;
};

class TCompressMgr final : public TDataProcessMgr<TCompressAlgo> {
public:
    using TDataProcessMgr::TDataProcessMgr;

protected:
    [[nodiscard]] TAlgoRegistry<TCompressAlgo>& Registry() const override { return CompressAlgoRegistry(); }
    [[nodiscard]] std::string NotFoundMessage(const std::string& name) const override {
        return "没有找到压缩算法模块:'" + name + "'!";
    }
};

class TEncryptMgr final : public TDataProcessMgr<TEncryptAlgo> {
public:
    using TDataProcessMgr::TDataProcessMgr;

    void SetMode(std::uint8_t mode);
    void InitKey(std::string_view passwordUtf8);
    void Done();
    // One message each: the algorithm's operation, then Done.
    void EncodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length);
    void DecodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length);
    [[nodiscard]] TBytes EncodeStream(std::span<const std::uint8_t> source) override;
    [[nodiscard]] TBytes DecodeStream(std::span<const std::uint8_t> source) override;

protected:
    [[nodiscard]] TAlgoRegistry<TEncryptAlgo>& Registry() const override { return EncryptAlgoRegistry(); }
    [[nodiscard]] std::string NotFoundMessage(const std::string& name) const override {
        return "没有找到加密算法模块:'" + name + "'!";
    }
};
