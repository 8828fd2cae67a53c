// Reference test: random edits applied to the editor and to a plain byte vector must agree after every
// step, and undoing everything must give back the original bytes.
#include "HexTestSupport.h"

#include <random>

namespace {

class THexReference {
public:
    explicit THexReference(unsigned seed) : Random_(seed) {}

    void Run(THexEditorCore& editor, int steps) {
        std::vector<uint8_t> expected(editor.Data(), editor.Data() + editor.DataLength());
        const std::vector<uint8_t> original = expected;
        for (int step = 0; step < steps; ++step) {
            const int length = static_cast<int>(expected.size());
            const int operation = Pick(0, 6);
            SCOPED_TRACE(testing::Message()
                         << "step " << step << " operation " << operation << " length " << length);
            switch (operation) {
            case 0: { // change one byte
                if (length == 0)
                    continue;
                const int at = Pick(0, length - 1);
                const auto value = static_cast<uint8_t>(Pick(0, 255));
                editor.ChangeByte(editor.GetByte(at), value, at);
                expected[static_cast<size_t>(at)] = value;
                break;
            }
            case 1: { // insert
                const int at = Pick(0, length);
                const auto bytes = RandomBytes(Pick(1, 40));
                editor.InsertBytes(bytes.data(), static_cast<int>(bytes.size()), at, Pick(0, 1) == 1);
                expected.insert(expected.begin() + at, bytes.begin(), bytes.end());
                break;
            }
            case 2: { // append
                const auto bytes = RandomBytes(Pick(1, 40));
                editor.AppendBytes(bytes.data(), static_cast<int>(bytes.size()), true);
                expected.insert(expected.end(), bytes.begin(), bytes.end());
                break;
            }
            case 3: { // delete a selection
                if (length == 0)
                    continue;
                const int a = Pick(0, length - 1);
                const int b = std::min(length - 1, a + Pick(0, 30));
                editor.SelectRange(a, b);
                editor.DeleteSelectedBytes();
                expected.erase(expected.begin() + a, expected.begin() + b + 1);
                break;
            }
            case 4: { // replace a selection
                if (length == 0)
                    continue;
                const int a = Pick(0, length - 1);
                const int b = std::min(length - 1, a + Pick(0, 30));
                const auto bytes = RandomBytes(Pick(0, 40));
                editor.SelectRange(a, b);
                editor.ReplaceSelectionWith(bytes.data(), static_cast<int>(bytes.size()), true);
                expected.erase(expected.begin() + a, expected.begin() + b + 1);
                expected.insert(expected.begin() + a, bytes.begin(), bytes.end());
                break;
            }
            case 5: { // resize
                const int newLength = Pick(0, length + 64);
                const auto fill = static_cast<uint8_t>(Pick(0, 255));
                editor.SetGrowthFillByte(fill);
                editor.SetDataLength(newLength);
                expected.resize(static_cast<size_t>(newLength), fill);
                break;
            }
            case 6: { // two-byte change
                if (length < 2)
                    continue;
                const int at = Pick(0, length - 2);
                const auto value = static_cast<uint16_t>(Pick(0, 0xFFFF));
                const uint16_t old =
                    static_cast<uint16_t>(editor.GetByte(at) | (editor.GetByte(at + 1) << 8));
                editor.ChangeWord(old, value, at);
                expected[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
                expected[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(value >> 8);
                break;
            }
            }
            ASSERT_EQ(std::vector<uint8_t>(editor.Data(), editor.Data() + editor.DataLength()), expected);
            ASSERT_GE(editor.CaretPosition(), 0);
            ASSERT_LE(editor.Caret().Position,
                      editor.InsertMode() ? editor.DataLength() : std::max(0, editor.DataLength() - 1));
            if (!editor.Selection().Empty()) {
                ASSERT_LE(editor.SelectionLow(), editor.SelectionHigh());
                ASSERT_LT(editor.SelectionHigh(), editor.DataLength());
            }
        }
        int undone = 0;
        while (editor.UndoAvailable() && undone++ <= steps)
            editor.UndoLast();
        EXPECT_EQ(std::vector<uint8_t>(editor.Data(), editor.Data() + editor.DataLength()), original);
        EXPECT_FALSE(editor.DataModified());
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random_); }

    std::vector<uint8_t> RandomBytes(int count) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(Pick(0, 255));
        return bytes;
    }

    std::mt19937 Random_;
};

TEST(HexReference, RandomEditsAgreeWithAPlainVectorAndUndoToTheStart) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        THexFixture f(static_cast<int>(seed * 7));
        f.Editor.SetInsertMode(seed % 2 == 0);
        THexReference(seed).Run(f.Editor, 150);
    }
}

TEST(HexReference, RedoAfterEveryUndoGivesTheSameBytes) {
    THexFixture f(50);
    THexReference(99).Run(f.Editor, 60); // leaves the editor at the original bytes with nothing to undo
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> states{f.Bytes()};
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 30; ++i) {
        const int at = static_cast<int>(random() % static_cast<unsigned>(f.Editor.DataLength()));
        if (i % 3 == 0)
            f.Editor.InsertBytes(bytes, 5, at, true);
        else if (i % 3 == 1)
            f.Editor.DeleteBytes(at, std::min(4, f.Editor.DataLength() - at));
        else
            f.Editor.ChangeByte(f.Editor.GetByte(at), static_cast<uint8_t>(random()), at);
        states.push_back(f.Bytes());
    }
    for (size_t i = states.size() - 1; i > 0; --i) {
        f.Editor.UndoLast();
        ASSERT_EQ(f.Bytes(), states[i - 1]);
        f.Editor.RedoLast();
        ASSERT_EQ(f.Bytes(), states[i]);
        f.Editor.UndoLast();
    }
}

} // namespace
