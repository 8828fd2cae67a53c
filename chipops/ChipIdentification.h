#pragma once

#include "SfdpTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Exchanges one SPI frame in place under chip select (answer byte i arrives while frame byte i goes
// out); false = the transfer failed and the bytes mean nothing.
using TSpiExchange = std::function<bool(std::span<uint8_t> Frame)>;

// Every answer a 25-series flash gave to the identification commands, each kept as read.
struct TChipIdAnswers {
    // 0x9F: manufacturer, memory type, capacity after the 0x7F continuation bytes; Bank counts those.
    std::vector<uint8_t> JedecRaw;
    bool JedecAnswered = false;
    std::array<uint8_t, 3> Jedec{};
    uint8_t Bank = 0;
    // Two consecutive 0x9F answers differed: a loose contact, nothing read can be trusted.
    bool Unstable = false;
    // 0x90 with address 0: manufacturer, device.
    bool RemsAnswered = false;
    std::array<uint8_t, 2> Rems{};
    // 0xAB with three dummy bytes: the signature, repeated by most chips; a few answer a
    // manufacturer/device pair instead.
    bool ResAnswered = false;
    std::array<uint8_t, 2> Res{};
    // 0x15: the manufacturer/device pair of older parts without 0x9F.
    bool OldIdAnswered = false;
    std::array<uint8_t, 2> OldId{};
    TSfdpFacts Sfdp;

    // No command got anything but all-ones or all-zeros: the socket is empty or the chip is not
    // answering (turned round, not seated, not powered).
    [[nodiscard]] bool NothingAnswered() const {
        return !JedecAnswered && !RemsAnswered && !ResAnswered && !OldIdAnswered && !Sfdp.Present;
    }
    // The answers as one line each: "JEDEC: EF 40 17", "REMS: EF 16", "RES: 16 16", "SFDP: yes".
    [[nodiscard]] std::vector<std::string> Lines() const;
};

// The 0x7F continuation bytes read past before the manufacturer byte; more is not a JEDEC bank.
constexpr int JedecContinuationLimit = 8;

// Asks the chip with every identification command in turn: 0x9F (twice, to catch an unsteady
// contact), 0x90, 0xAB, 0x15 and 0x5A. Each frame is short and sent once; a failed transfer ends the
// probing and gives false (the answers so far are kept in Answers).
bool ProbeChipIds(const TSpiExchange& Exchange, TChipIdAnswers& Answers);
