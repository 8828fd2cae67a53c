#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Builds an I2C command stream for one write to the programmer. The sequence is cut into segments that
// each fill one USB packet (led by the I2C command byte and closed by the end marker); a sub-command
// never straddles two segments, and no segment asks for more answer bytes than one IN packet holds.
// Each segment that has answer bytes is answered with one IN packet.
class TI2cStream {
public:
    TI2cStream();

    void Start();
    void Stop();
    // Writes the bytes without looking at their acknowledgements.
    void Write(std::span<const uint8_t> bytes);
    // Writes one byte and asks for its acknowledgement; returns the position of the status byte among
    // the answer bytes.
    std::size_t WriteChecked(uint8_t byte);
    // Reads `count` bytes, acknowledging all but the last; returns the position of the first one among
    // the answer bytes.
    std::size_t Read(std::size_t count);
    // The programmer waits `ms` milliseconds before it goes on with the stream.
    void DelayMs(uint32_t ms);

    // The stream, ready to send.
    [[nodiscard]] std::vector<uint8_t> Bytes() const;
    // Answer bytes of each segment that has any, in order.
    [[nodiscard]] std::vector<std::size_t> AnswerPackets() const;
    [[nodiscard]] std::size_t AnswerBytes() const { return answerBytes_; }

    // The stream-mode segment: I2C clock and SPI lane setting.
    [[nodiscard]] static std::vector<uint8_t> ModeSegment(uint32_t mode);

private:
    struct TSegment {
        std::vector<uint8_t> bytes;
        std::size_t answers = 0;
    };

    // Makes room in the current segment for a sub-command of `length` bytes with `answers` answer
    // bytes, opening a new segment when it does not fit.
    TSegment& Room(std::size_t length, std::size_t answers);

    std::vector<TSegment> segments_;
    std::size_t answerBytes_ = 0;
};
