#pragma once

#include "EHexEditor.h"
#include "HexConversions.h"
#include "THexEditorCoreEx.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

// An editor holding `length` bytes 0, 1, 2, ... (mod 256), unmodified, with an empty history and a
// hand-driven "post to myself": Posts counts the posted messages, Deliver() hands them over.
struct THexFixture {
    THexEditorCoreEx Editor;
    int Posts = 0;
    int SelectionCalls = 0;
    int ChangeCalls = 0;

    explicit THexFixture(int length = 32) {
        Editor.WindowCreated();
        Editor.SetPostHandler([this] { ++Posts; });
        Editor.OnSelectionChanged = [this](THexEditorCore&) { ++SelectionCalls; };
        Editor.OnChange = [this](THexEditorCore&) { ++ChangeCalls; };
        Fill(length);
    }

    void Fill(int length) {
        Editor.SetDataLength(length);
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        std::iota(bytes.begin(), bytes.end(), uint8_t{0});
        if (length > 0)
            Editor.WriteRange(bytes.data(), 0, length);
        Editor.SetDataModified(false);
        Deliver();
        Posts = SelectionCalls = ChangeCalls = 0;
    }

    void Deliver() { Editor.DeliverSelectionChanged(); }

    [[nodiscard]] std::vector<uint8_t> Bytes() const {
        return {Editor.Data(), Editor.Data() + Editor.DataLength()};
    }
};

// Asserts that `call` raises EHexEditor with exactly `message`.
template <typename F>
void ExpectHexError(F&& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "expected the error \"" << message << "\"";
    } catch (const EHexEditor& error) {
        EXPECT_EQ(error.what(), message);
    }
}
