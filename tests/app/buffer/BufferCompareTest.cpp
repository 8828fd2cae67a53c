#include "BufferCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TBufferComparison Compare(const std::string& A, const std::string& B,
                          size_t MaxRanges = DefaultMaxDiffRanges) {
    return CompareBuffers(reinterpret_cast<const uint8_t*>(A.data()), A.size(),
                          reinterpret_cast<const uint8_t*>(B.data()), B.size(), 0xFF, MaxRanges);
}

} // namespace

TEST(BufferCompare, RangesAreMaximalRunsOfDifferingBytes) {
    struct TCase {
        const char* Name;
        std::string A;
        std::string B;
        std::vector<TDiffRange> Ranges;
    };
    const std::string ff(4, '\xFF');
    const TCase cases[] = {
        {"equal", "abcdef", "abcdef", {}},
        {"both empty", "", "", {}},
        {"first and last byte", "abcdef", "Xbcdeg", {{0, 0}, {5, 5}}},
        {"adjacent bytes join", "abcdef", "aXYZef", {{1, 3}}},
        {"a gap of one keeps two ranges", "abcdef", "aXcYef", {{1, 1}, {3, 3}}},
        // The shorter goes on with 0xFF: the longer's 0xFF bytes agree with it, the others do not.
        {"B longer, erased tail", "ab", "ab" + ff, {}},
        {"B longer, used tail",
         "ab",
         "abc\xFF"
         "d",
         {{2, 2}, {4, 4}}},
        {"A longer, a run that crosses the end of B", "abcdef", "abX", {{2, 5}}},
        {"empty against used", "", "xy", {{0, 1}}},
    };
    for (const auto& c : cases) {
        const TBufferComparison result = Compare(c.A, c.B);
        EXPECT_EQ(result.Ranges, c.Ranges) << c.Name;
        uint64_t bytes = 0;
        for (const auto& range : c.Ranges)
            bytes += range.Count();
        EXPECT_EQ(result.DifferingBytes, bytes) << c.Name;
        EXPECT_EQ(result.RangeCount, c.Ranges.size()) << c.Name;
        EXPECT_EQ(result.SizeA, c.A.size()) << c.Name;
        EXPECT_EQ(result.SizeB, c.B.size()) << c.Name;
        EXPECT_EQ(result.Equal(), c.Ranges.empty() && c.A.size() == c.B.size()) << c.Name;
    }
}

// Sizes that differ are a difference even when the longer part is all 0xFF.
TEST(BufferCompare, DifferentSizesAreNeverEqual) {
    const TBufferComparison result = Compare("ab", "ab\xFF\xFF");
    EXPECT_EQ(result.DifferingBytes, 0u);
    EXPECT_FALSE(result.Equal());
}

// Differences on both sides of the 4 KiB blocks the comparison skips through, and a long run spanning
// several blocks, come out exactly as a byte-by-byte walk finds them.
TEST(BufferCompare, AgreesWithAByteWalkAcrossBlocks) {
    std::string a(3 * 4096 + 100, '\0');
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<char>(i * 7 + i / 13);
    std::string b = a;
    for (size_t at : {size_t{0}, size_t{4095}, size_t{4096}, size_t{8191}, a.size() - 1})
        b[at] = static_cast<char>(~b[at]);
    for (size_t at = 5000; at < 9000; ++at)
        b[at] = static_cast<char>(b[at] ^ 0x40);
    const TBufferComparison result = Compare(a, b);
    const std::vector<TDiffRange> expected{{0, 0}, {4095, 4096}, {5000, 8999}, {a.size() - 1, a.size() - 1}};
    EXPECT_EQ(result.Ranges, expected);
    EXPECT_EQ(result.DifferingBytes, 1 + 2 + 4000 + 1u);
}

TEST(BufferCompare, ListIsCutAtTheLimitButTheCountsStayWhole) {
    std::string a(100, 'a');
    std::string b = a;
    for (size_t i = 0; i < b.size(); i += 2)
        b[i] = 'b';
    const TBufferComparison result = Compare(a, b, 10);
    EXPECT_EQ(result.Ranges.size(), 10u);
    EXPECT_EQ(result.RangeCount, 50u);
    EXPECT_EQ(result.DifferingBytes, 50u);
    EXPECT_TRUE(result.Truncated());
    EXPECT_EQ(result.Ranges.back(), (TDiffRange{18, 18}));
}

TEST(BufferCompare, DifferingBlocksOfTheFirstBuffer) {
    std::string a(10, '\xFF');
    std::string b = a;
    b[4] = 'x';
    auto blocks = [](const std::string& A, const std::string& B) {
        return DifferingBlocks(reinterpret_cast<const uint8_t*>(A.data()), A.size(),
                               reinterpret_cast<const uint8_t*>(B.data()), B.size(), 4);
    };
    EXPECT_EQ(blocks(a, b), (std::vector<bool>{false, true, false}));
    // B shorter: A's bytes beyond it count against 0xFF.
    std::string used = a;
    used[9] = 0;
    EXPECT_EQ(blocks(used, a.substr(0, 5)), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(blocks(a, a.substr(0, 5)), (std::vector<bool>{false, false, false}));
    // B longer: what A does not reach has no block.
    EXPECT_EQ(blocks(a.substr(0, 3), b), (std::vector<bool>{false}));
    EXPECT_TRUE(blocks("", b).empty());
}
