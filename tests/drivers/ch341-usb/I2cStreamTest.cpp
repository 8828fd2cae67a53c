/*
 * Checks TI2cStream, which builds CH341 I2C stream commands. Bytes() returns the commands cut into
 * PacketSize segments, and AnswerBytes and AnswerPackets say how many bytes the chip sends back
 * and in which packets. Write, WriteChecked and Read return or imply offsets into that answer.
 * ExpectWellFormed re-parses every segment the way the chip would.
 */
#include "I2cStream.h"
#include "Ch341Wire.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Splits a stream into its segments and checks the rules the chip parses by.
void ExpectWellFormed(const TI2cStream& stream) {
    const std::vector<uint8_t> bytes = stream.Bytes();
    // This is a ceiling division: a stream of 2 * PacketSize + 1 bytes makes three segments, the
    // last holding one byte.
    const std::size_t segments = (bytes.size() + ch341::PacketSize - 1) / ch341::PacketSize;
    for (std::size_t s = 0; s < segments; ++s) {
        SCOPED_TRACE(s);
        const std::size_t begin = s * ch341::PacketSize;
        const std::size_t end = std::min(bytes.size(), begin + ch341::PacketSize);
        EXPECT_EQ(bytes[begin], ch341::CmdI2cStream);
        // A run's bytes stay inside the segment that announces it.
        std::size_t i = begin + 1;
        while (i < end && bytes[i] != ch341::I2cEnd) {
            const uint8_t command = bytes[i];
            // A write command carries its data count in the low six bits, and that many bytes
            // follow it; a count of 0 is stepped over as one byte. Every other command is a single
            // byte. Parsing stops at I2cEnd.
            if ((command & 0xC0) == ch341::I2cWrite)
                i += (command & 0x3F) == 0 ? 1 : (command & 0x3F);
            ++i;
        }
        // If a run crossed into the next segment, i reaches end without meeting the marker.
        EXPECT_LT(i, end) << "the segment has its end marker";
    }
    const std::vector<std::size_t> packets = stream.AnswerPackets();
    // The answer packets must add up to the announced answer size, with none larger than a USB
    // packet.
    EXPECT_EQ(std::accumulate(packets.begin(), packets.end(), std::size_t{0}), stream.AnswerBytes());
    for (const std::size_t packet : packets)
        EXPECT_LE(packet, ch341::PacketSize);
}

TEST(I2cStreamTest, LongReadsAndWritesAreCutIntoWholeSegments) {
    // The counts straddle segment boundaries, so runs must be split at 30, 31, 32 and 33 bytes as
    // well as over several segments.
    for (const std::size_t count : {1u, 2u, 30u, 31u, 32u, 33u, 128u, 200u}) {
        SCOPED_TRACE(count);
        TI2cStream stream;
        stream.Start();
        const std::size_t ack = stream.WriteChecked(0xA0);
        const std::vector<uint8_t> payload(count, 0x5A);
        stream.Write(payload);
        stream.Start();
        (void)stream.WriteChecked(0xA1);
        const std::size_t first = stream.Read(count);
        stream.Stop();
        EXPECT_EQ(ack, 0u);
        // Each WriteChecked adds one answer byte (its acknowledge), so after two of them the read
        // data starts at offset 2.
        EXPECT_EQ(first, 2u);
        EXPECT_EQ(stream.AnswerBytes(), count + 2);
        ExpectWellFormed(stream);
    }
}

TEST(I2cStreamTest, TheLastByteOfAReadIsNotAcknowledged) {
    TI2cStream stream;
    (void)stream.Read(3);
    const std::vector<uint8_t> bytes = stream.Bytes();
    // The three reads become a run of two (I2cRead | 2) and a lone I2cRead for the last byte, then
    // the end marker; no start or stop is added unasked.
    EXPECT_EQ(bytes,
              (std::vector<uint8_t>{ch341::CmdI2cStream, ch341::I2cRead | 2, ch341::I2cRead, ch341::I2cEnd}));
}

} // namespace
