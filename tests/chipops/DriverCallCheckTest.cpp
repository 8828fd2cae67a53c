// The failure count of the driver calls an operation makes: which entries it counts, and that every
// check counts only its own calls.
#include "TDriverCallCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the stand-in entries answer and which device indexes they were called with.
struct TAnswers {
    int32_t Result = 1;
    std::vector<uint32_t> Indexes;
};
TAnswers& Answers() {
    static TAnswers answers;
    return answers;
}

int32_t Answer(uint32_t Index) {
    Answers().Indexes.push_back(Index);
    return Answers().Result;
}
int32_t Register(uint32_t Index, const char*, DriverNotifyRoutine) {
    return Answer(Index);
}
int32_t Open(uint32_t Index) {
    return Answer(Index);
}
void Close(uint32_t Index) {
    Answer(Index);
}
int32_t StreamMode(uint32_t Index, uint32_t) {
    return Answer(Index);
}
int32_t Transfer(uint32_t Index, uint32_t, uint32_t, uint8_t*) {
    return Answer(Index);
}
int32_t Eeprom(uint32_t Index, uint32_t, uint32_t, uint32_t, uint8_t*) {
    return Answer(Index);
}
int32_t MicrowireTransfer(uint32_t Index, uint32_t, uint32_t, uint32_t, uint8_t*) {
    return Answer(Index);
}
int32_t MicrowireWait(uint32_t Index, uint32_t) {
    return Answer(Index);
}

const TDriverApi Driver{Register, Open, Close, StreamMode, Transfer, Eeprom, Eeprom};
const TMicrowireApi Microwire{MicrowireTransfer, MicrowireWait, Eeprom};

class DriverCallCheckTest : public ::testing::Test {
protected:
    void SetUp() override { Answers() = {}; }
    uint8_t Byte = 0;
};

TEST_F(DriverCallCheckTest, CountsFailedDataTransfersOfEveryKind) {
    Answers().Result = 0;
    const TDriverCallCheck check(Driver, Transfer, Eeprom);
    const TDriverApi& api = check.Api();
    const TMicrowireApi microwire = check.Microwire(Microwire);
    api.SpiTransfer(0, 0, 1, &Byte);
    api.ReadEeprom(0, 0, 0, 1, &Byte);
    api.WriteEeprom(0, 0, 0, 1, &Byte);
    check.SpiBatch()(0, 0, 1, &Byte);
    check.WriteEepromPages()(0, 0, 0, 1, &Byte);
    microwire.Transfer(0, 0, 0, 0, &Byte);
    microwire.Read(0, 0, 0, 1, &Byte);
    EXPECT_EQ(check.Failures(), 7);

    // A busy Microwire chip answers 0 to the wait: the chip's answer, not a failed transfer. Set-up calls
    // are not data transfers either.
    (void)microwire.WaitReady(0, 1);
    (void)api.SetStreamMode(0, 0);
    (void)api.RegisterDeviceNotify(0, "", nullptr);
    EXPECT_EQ(check.Failures(), 7);
    EXPECT_EQ(Answers().Indexes.size(), 10u) << "every call reached the driver";
}

TEST_F(DriverCallCheckTest, SuccessIsNotCountedAndAbsentEntriesStayAbsent) {
    const TDriverCallCheck check(Driver);
    check.Api().SpiTransfer(0, 0, 1, &Byte);
    EXPECT_EQ(check.Failures(), 0);
    EXPECT_TRUE(check.SpiBatch() == nullptr);
    EXPECT_TRUE(check.WriteEepromPages() == nullptr);
    EXPECT_FALSE(check.Microwire(TMicrowireApi{}).Available());
}

TEST_F(DriverCallCheckTest, TwoChecksAliveAtOnceCountTheirOwnCalls) {
    const TDriverCallCheck first(Driver);
    const TDriverCallCheck second(Driver);
    Answers().Result = 0;
    first.Api().SpiTransfer(0, 0, 1, &Byte);
    first.Api().SpiTransfer(0, 0, 1, &Byte);
    second.Api().ReadEeprom(0, 0, 0, 1, &Byte);
    Driver.SpiTransfer(0, 0, 1, &Byte); // not through a check
    EXPECT_EQ(first.Failures(), 2);
    EXPECT_EQ(second.Failures(), 1);
}

TEST_F(DriverCallCheckTest, ACheckOfAnEntryOnAnotherDeviceKeepsItsDevice) {
    TDriverApi onDevice3 = Driver;
    onDevice3.SpiTransfer = Driver.SpiTransfer.OnDevice(3);
    Answers().Result = 0;
    const TDriverCallCheck check(onDevice3);
    check.Api().SpiTransfer(0, 0, 1, &Byte);
    EXPECT_EQ(check.Failures(), 1);
    EXPECT_EQ(Answers().Indexes, std::vector<uint32_t>{3});
}

} // namespace
