#include "BufferFileName.h"

#include <gtest/gtest.h>

TEST(BufferFileName, FormIsChosenByTheExtensionAlone) {
    const struct {
        const char* Name;
        bool IntelHex;
        bool SRecord = false;
    } cases[] = {
        {"FIRMWARE.HEX", true},
        {"a.Hex", true},
        {"a.hex", true},
        {"/tmp/x.y/b.hEx", true},
        {".hex", true},
        {"a.ihx", false},
        {"a.hex.bak", false},
        {"firmware", false},
        {"a.bin", false},
        {"a.hexa", false},
        {"/tmp/dir.hex/a", false},
        {"ahex", false},
        {"a.he", false},
        {"", false},
        {"a.srec", false, true},
        {"A.S19", false, true},
        {"b.s28", false, true},
        {"c.S37", false, true},
        {"d.Mot", false, true},
        {"a.s", false},
        {"a.s1", false},
        {"a.srec.bin", false},
        {"a.s19x", false},
        {"s19", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIntelHexFileName(c.Name), c.IntelHex) << c.Name;
        EXPECT_EQ(IsSRecordFileName(c.Name), c.SRecord) << c.Name;
    }
}

TEST(BufferFileName, DialogFilterSplitsIntoFiveEntries) {
    const auto entries = SplitFileFilter(BufferFileFilter);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].Description, "支持的文件 (*.bin;*.hex;*.srec;*.s19;*.s28;*.s37;*.mot)");
    EXPECT_EQ(entries[0].Patterns,
              (std::vector<std::string>{"*.bin", "*.hex", "*.srec", "*.s19", "*.s28", "*.s37", "*.mot"}));
    EXPECT_EQ(entries[4].Patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_EQ(QtFileFilter(BufferFileFilter),
              "支持的文件 (*.bin *.hex *.srec *.s19 *.s28 *.s37 *.mot);;Bin 文件 (*.bin);;Hex 文件 (*.hex);;"
              "S-record 文件 (*.srec *.s19 *.s28 *.s37 *.mot);;所有文件 (*)");
    EXPECT_EQ(QtFileFilter("All|*.*;*.bin|Dotted (*.*.*)|*.*.*"), "All (* *.bin);;Dotted (*.*.*)");
    EXPECT_STREQ(BufferFileDefaultExtension, ".bin");
}
