#include "BufferFileName.h"

#include <gtest/gtest.h>

TEST(BufferFileName, FormIsChosenByTheExtensionAlone) {
    const struct {
        const char* Name;
        bool IntelHex;
    } cases[] = {
        {"FIRMWARE.HEX", true}, {"a.Hex", true},   {"a.hex", true},           {"/tmp/x.y/b.hEx", true},
        {".hex", true},         {"a.ihx", false},  {"a.hex.bak", false},      {"firmware", false},
        {"a.bin", false},       {"a.hexa", false}, {"/tmp/dir.hex/a", false}, {"ahex", false},
        {"a.he", false},        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIntelHexFileName(c.Name), c.IntelHex) << c.Name;
}

TEST(BufferFileName, DialogFilterSplitsIntoFourEntries) {
    const auto entries = SplitFileFilter(BufferFileFilter);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Description, "支持的文件 (*.bin;*.hex)");
    EXPECT_EQ(entries[0].Patterns, (std::vector<std::string>{"*.bin", "*.hex"}));
    EXPECT_EQ(entries[3].Patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_EQ(QtFileFilter(BufferFileFilter),
              "支持的文件 (*.bin *.hex);;Bin 文件 (*.bin);;Hex 文件 (*.hex);;所有文件 (*)");
    EXPECT_EQ(QtFileFilter("All|*.*;*.bin|Dotted (*.*.*)|*.*.*"), "All (* *.bin);;Dotted (*.*.*)");
    EXPECT_STREQ(BufferFileDefaultExtension, ".bin");
}
