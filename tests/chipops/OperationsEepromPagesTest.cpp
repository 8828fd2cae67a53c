// Programming and erasing 24-series EEPROMs through the emulated programmer's page writing (ordinal 107):
// the part ends up equal to the buffer (or erased) in few driver calls, and every fault ends as it does
// with WriteEeprom.
#include "SimOperationFixture.h"

namespace {

class OperationsEepromPagesTest : public SimOperationFixture {
protected:
    std::vector<uint8_t> Eeprom(uint32_t Size) {
        std::vector<uint8_t> content(Size);
        ch341sim_eeprom_read(0, Size, content.data());
        return content;
    }
};

constexpr int32_t Size = 32768;
constexpr int32_t Model = 8; // 24C256

TEST_F(OperationsEepromPagesTest, AWholePartGoesInFewCallsAndVerifies) {
    for (const char* timing : {"typical", "max"}) {
        SCOPED_TRACE(timing);
        // The max profile's 10 ms write cycle outlasts the data sheets' 5 ms: refused pages go again.
        Configure(std::string("[programmer]\ntiming = ") + timing + "\n[eeprom]\nmodel = 8\n");
        ASSERT_NE(Link.Library().WriteEepromPages(), nullptr);
        SelectForTest(EepromChip(Size, Model), Buffer);
        Buffer.Data = RandomBytes(Size, 41);
        Window = RecordingWindow{};
        Options.IsWriteCompleteVerify = false;
        Operations.Program();
        EXPECT_TRUE(Window.Errors.empty());
        EXPECT_TRUE(Eeprom(Size) == Buffer.Data);
        EXPECT_EQ(Stats().transfers, 16u) << "one call per 2 KiB";
        Options.IsWriteCompleteVerify = true;
        Operations.Program();
        EXPECT_EQ(Window.Infos, (std::vector<std::string>{Texts.sChipVerfyOK}));
    }
}

TEST_F(OperationsEepromPagesTest, EraseWritesTheErasedStateInPagesToo) {
    Configure("[eeprom]\nmodel = 8\n");
    SelectForTest(EepromChip(Size, Model), Buffer);
    Buffer.Data = RandomBytes(Size, 43);
    Operations.Program();
    ASSERT_TRUE(Eeprom(Size) == Buffer.Data);
    Window = RecordingWindow{};
    const auto before = Stats().transfers;
    Operations.Erase();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(Eeprom(Size) == std::vector<uint8_t>(Size, 0xFF));
    EXPECT_EQ(Stats().transfers - before, 16u) << "one call per 2 KiB, as programming";
}

struct TFault {
    const char* Name;
    std::string Ini;
    std::string Error;
    bool Disconnected;
};

TEST_F(OperationsEepromPagesTest, FaultsEndAsWithSinglePageWrites) {
    const TFault faults[] = {
        // Write protection: the part acknowledges every page and stores none of them.
        {"pages that do not take", "[eeprom]\nmodel = 8\nwrite_protect = 1\n", Texts.sChipContentDifferent,
         false},
        {"a part that never acknowledges", "[eeprom]\nmodel = 1\n", Texts.sTransferFailed, false},
        {"pulled out mid-exchange", "[eeprom]\nmodel = 8\n[faults]\nunplug_during_transfer = 4\n",
         Texts.sNoCH341, true},
    };
    for (const TFault& fault : faults) {
        Configure(fault.Ini);
        Window = RecordingWindow{};
        Window.OnProcessMessages = [this] { DeliverNotifications(); };
        SelectForTest(EepromChip(Size, Model), Buffer);
        Buffer.Data = RandomBytes(Size, 42);
        Buffer.Modified = true;
        Operations.Program();
        ExpectFailure(fault.Name, fault.Error, fault.Disconnected);
    }
}

} // namespace
