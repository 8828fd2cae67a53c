#include "EepromPageRound.h"

#include "Ch341Wire.h"

#include <algorithm>

namespace {

constexpr uint32_t LargeModels = 11; // the 2 and 4 Mbit classes

// Room kept in the bulk write for the closing wait and poll.
constexpr std::size_t ClosingRoom = 2 * ch341::PacketSize;

void AddPiece(TI2cStream& stream, const TEepromGeometry& geometry, const TEepromPagePiece& piece,
              const uint8_t* data, std::vector<std::size_t>& acks) {
    uint8_t word[2];
    geometry.WordAddress(piece.address, word);
    std::vector<uint8_t> payload(word, word + geometry.AddressBytes());
    payload.insert(payload.end(), data + piece.offset, data + piece.offset + piece.length);
    stream.Start();
    acks.push_back(stream.WriteChecked(geometry.DeviceByte(piece.address)));
    stream.Write(payload);
    stream.Stop();
}

} // namespace

std::vector<TEepromPagePiece> EepromPagePieces(const TEepromGeometry& geometry, uint32_t address,
                                               uint32_t length) {
    std::vector<TEepromPagePiece> pieces;
    const uint32_t chunk = geometry.WriteChunk();
    for (uint32_t done = 0; done < length;) {
        const uint32_t at = address + done;
        const uint32_t piece = std::min(chunk - at % chunk, length - done);
        pieces.push_back({done, at, piece});
        done += piece;
    }
    return pieces;
}

uint32_t EepromMaxWriteCycleMs(uint32_t model) {
    return model >= LargeModels && model <= 12 ? 10 : 5;
}

uint64_t EepromPieceBusBytes(const TEepromGeometry& geometry, const TEepromPagePiece& piece) {
    return 1 + geometry.AddressBytes() + piece.length;
}

TEepromPageRound BuildEepromPageRound(const TEepromGeometry& geometry,
                                      std::span<const TEepromPagePiece> pieces, const uint8_t* data,
                                      std::size_t first, uint32_t waitMs, uint64_t byteUs,
                                      uint64_t budgetUs) {
    TEepromPageRound round;
    uint64_t workUs = 0;
    for (std::size_t i = first; i < pieces.size(); ++i) {
        const uint64_t pieceUs = EepromPieceBusBytes(geometry, pieces[i]) * byteUs + uint64_t{waitMs} * 1000;
        if (round.pages > 0) {
            // Tried on a copy: a page that would overfill the write or the time goes in the next exchange.
            TI2cStream trial = round.stream;
            std::vector<std::size_t> acks = round.acks;
            trial.DelayMs(waitMs);
            AddPiece(trial, geometry, pieces[i], data, acks);
            if (workUs + pieceUs > budgetUs || trial.Bytes().size() + ClosingRoom > ch341::MaxWrite)
                break;
            round.stream = std::move(trial);
            round.acks = std::move(acks);
        } else {
            AddPiece(round.stream, geometry, pieces[i], data, round.acks);
        }
        workUs += pieceUs;
        ++round.pages;
    }
    round.stream.DelayMs(waitMs);
    round.stream.Start();
    round.readyAck = round.stream.WriteChecked(geometry.DeviceByte(pieces[first + round.pages - 1].address));
    round.stream.Stop();
    return round;
}
