#include "SimMicrowire.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace {

struct TDensity {
    const char* digits;
    uint32_t size;
    uint32_t addressBits8; // one less in 16-bit organisation
};

// 93C06 ... 93C86; the 56 and 76 parts clock one don't-care address bit more than they need.
constexpr TDensity Densities[] = {{"06", 32, 7},  {"46", 128, 7},   {"56", 256, 9},
                                  {"66", 512, 9}, {"76", 1024, 11}, {"86", 2048, 11}};

const TDensity* DensityOfSize(uint32_t size) {
    for (const TDensity& density : Densities)
        if (density.size == size)
            return &density;
    return nullptr;
}

} // namespace

std::optional<TMicrowirePart> MicrowirePartNamed(const std::string& name) {
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The maker's prefix, "93", the technology letters (C, LC, AA, ...), the density, a suffix.
    const auto at = upper.find("93");
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t i = at + 2;
    while (i < upper.size() && std::isalpha(static_cast<unsigned char>(upper[i])))
        ++i;
    if (i + 2 > upper.size())
        return std::nullopt;
    const std::string digits = upper.substr(i, 2);
    const std::string suffix = upper.substr(i + 2);
    for (const TDensity& density : Densities) {
        if (digits != density.digits)
            continue;
        TMicrowirePart part{density.size, std::nullopt};
        if (suffix == "A")
            part.fixedOrg = 8;
        else if (suffix == "B")
            part.fixedOrg = 16;
        else if (!suffix.empty() && suffix != "C")
            return std::nullopt;
        return part;
    }
    return std::nullopt;
}

TSimMicrowire::TSimMicrowire(const TMicrowireConfig& config)
    : config_(config), memory_(std::make_unique<TSimMemory>(config.size, config.image)) {
    if (DensityOfSize(config.size) == nullptr || (config.org != 8 && config.org != 16))
        throw std::runtime_error("[microwire] no 93-series part of " + std::to_string(config.size) +
                                 " bytes in " + std::to_string(config.org) + "-bit organisation");
}

void TSimMicrowire::UpdateSettings(const TMicrowireConfig& config) {
    config_.writeCycleMs = config.writeCycleMs;
    config_.stuckBusy = config.stuckBusy;
}

uint32_t TSimMicrowire::AddressBits() const {
    const uint32_t bits = DensityOfSize(config_.size)->addressBits8;
    return config_.org == 16 ? bits - 1 : bits;
}

bool TSimMicrowire::Busy(uint64_t nowUs) const {
    return nowUs < busyUntilUs_;
}

uint32_t TSimMicrowire::Word(uint32_t index) const {
    const uint8_t* cells = memory_->Data();
    if (config_.org == 8)
        return cells[index];
    return cells[2 * index] | uint32_t{cells[2 * index + 1]} << 8;
}

void TSimMicrowire::StoreWord(uint32_t index, uint32_t value) {
    uint8_t* cells = memory_->Data();
    if (config_.org == 8) {
        cells[index] = static_cast<uint8_t>(value);
        memory_->Commit(index, 1);
        return;
    }
    cells[2 * index] = static_cast<uint8_t>(value);
    cells[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    memory_->Commit(2 * index, 2);
}

bool TSimMicrowire::DataOut(uint64_t nowUs) const {
    if (!cs_)
        return true;
    if (showStatus_)
        return !Busy(nowUs);
    return phase_ == TPhase::Reading ? dataOut_ : true;
}

bool TSimMicrowire::Pins(bool cs, bool clk, bool di, uint64_t nowUs) {
    if (!cs) {
        if (cs_)
            ChipSelectFalls(nowUs);
        cs_ = false;
        clk_ = clk;
        return DataOut(nowUs);
    }
    if (!cs_) {
        cs_ = true;
        phase_ = TPhase::Idle;
        frameOpen_ = false;
    }
    if (clk && !clk_)
        RisingEdge(di, nowUs);
    clk_ = clk;
    return DataOut(nowUs);
}

void TSimMicrowire::RisingEdge(bool di, uint64_t nowUs) {
    if (!frameOpen_) {
        frames_.push_back({});
        frameOpen_ = true;
    }
    frames_.back().bits += di ? '1' : '0';
    const uint32_t words = config_.size * 8 / config_.org;
    switch (phase_) {
    case TPhase::Idle:
        if (!di)
            return; // leading zeros before the start bit
        if (Busy(nowUs)) {
            phase_ = TPhase::Done;
            return;
        }
        showStatus_ = false;
        phase_ = TPhase::Instruction;
        shift_ = 0;
        bitsIn_ = 0;
        pending_ = false;
        return;
    case TPhase::Instruction:
        shift_ = shift_ << 1 | (di ? 1 : 0);
        if (++bitsIn_ == 2 + AddressBits())
            InstructionComplete();
        return;
    case TPhase::Data:
        shift_ = shift_ << 1 | (di ? 1 : 0);
        if (++bitsIn_ == config_.org) {
            data_ = shift_;
            pending_ = true;
            phase_ = TPhase::Done;
        }
        return;
    case TPhase::Reading:
        if (readBitsLeft_ == 0) {
            address_ = (address_ + 1) % words;
            readWord_ = Word(address_);
            readBitsLeft_ = config_.org;
        }
        dataOut_ = ((readWord_ >> (readBitsLeft_ - 1)) & 1) != 0;
        --readBitsLeft_;
        return;
    case TPhase::Done:
        return;
    }
}

void TSimMicrowire::InstructionComplete() {
    const uint32_t bits = AddressBits();
    const uint32_t words = config_.size * 8 / config_.org;
    opcode_ = static_cast<int>(shift_ >> bits);
    address_ = shift_ & ((1u << bits) - 1);
    frames_.back().opcode = opcode_;
    frames_.back().address = address_;
    shift_ = 0;
    bitsIn_ = 0;
    phase_ = TPhase::Done;
    const uint32_t extended = address_ >> (bits - 2);
    switch (opcode_) {
    case 2: // READ: a dummy 0, then the word
        address_ %= words;
        readWord_ = Word(address_);
        readBitsLeft_ = config_.org;
        dataOut_ = false;
        phase_ = TPhase::Reading;
        break;
    case 1: // WRITE
        phase_ = TPhase::Data;
        break;
    case 3: // ERASE
        pending_ = true;
        break;
    default:
        if (extended == 3)
            writeEnabled_ = true;
        else if (extended == 0)
            writeEnabled_ = false;
        else if (extended == 2) // ERAL
            pending_ = true;
        else // WRAL
            phase_ = TPhase::Data;
        break;
    }
}

void TSimMicrowire::ChipSelectFalls(uint64_t nowUs) {
    const bool program = pending_ && writeEnabled_;
    pending_ = false;
    phase_ = TPhase::Idle;
    if (!program)
        return;
    const uint32_t words = config_.size * 8 / config_.org;
    const uint32_t erased = config_.org == 8 ? 0xFF : 0xFFFF;
    const uint32_t extended = address_ >> (AddressBits() - 2);
    if (opcode_ == 1) {
        StoreWord(address_ % words, data_);
    } else if (opcode_ == 3) {
        StoreWord(address_ % words, erased);
    } else {
        const uint32_t value = extended == 2 ? erased : data_;
        for (uint32_t i = 0; i < words; ++i)
            StoreWord(i, value);
    }
    busyUntilUs_ = config_.stuckBusy ? std::numeric_limits<uint64_t>::max()
                                     : nowUs + uint64_t{config_.writeCycleMs} * 1000;
    showStatus_ = true;
}

void TSimMicrowire::ReadContent(uint32_t address, uint32_t length, uint8_t* out) const {
    std::copy_n(memory_->Data() + address, length, out);
}

void TSimMicrowire::WriteContent(uint32_t address, uint32_t length, const uint8_t* data) {
    std::copy_n(data, length, memory_->Data() + address);
    memory_->Commit(address, length);
}
