#pragma once

#include <array>
#include <functional>
#include <string>

// The texts of the buffer's history, checksums, compare and chip map, with their built-in Chinese
// defaults; registered for translation with the main window's texts.
struct TBufferToolTexts {
    // The Undo and Redo items: plain, and naming the step (its description).
    std::string sUndo = "撤销(&U)";
    std::string sUndoNamed = "撤销 %s(&U)";
    std::string sRedo = "重做(&R)";
    std::string sRedoNamed = "重做 %s(&R)";
    // Descriptions of steps: a fill (first and last address in hex), reading the chip, loading a file.
    std::string sUndoFill = "填充 0x%s-0x%s";
    std::string sUndoRead = "读取芯片";
    std::string sUndoLoad = "打开 %s";
    // A read or load too large for the history (size, budget, both in bytes).
    std::string sHistoryCleared =
        "缓冲区 (%d 字节) 超出撤销历史的容量 (%d 字节): 历史已清空, 这一步无法撤销.";
    // The status bar's CRC-32 of the buffer, of the selection (first, last address), while computing.
    std::string sCrcBuffer = "CRC-32: %s";
    std::string sCrcSelection = "CRC-32 0x%s-0x%s: %s";
    std::string sCrcPending = "CRC-32: ...";
    // The checksums dialog: its caption, what was summed (first, last address, byte count), copy.
    std::string sChecksumsCaption = "校验和";
    std::string sChecksumsOf = "0x%s-0x%s (%d 字节)";
    std::string sCopy = "复制(&C)";
    std::string sCloseButton = "关闭";
    // Stopping the sums of a large buffer before they are done, and what the dialog then says.
    std::string sChecksumsStop = "停止(&S)";
    std::string sChecksumsStopped = "已停止: 校验和没有算完.";
    // Compare with a file: the file dialog's caption, the results panel's caption and columns, the
    // outcome lines (file name; differing bytes, ranges; buffer size, file size; ranges listed).
    std::string sCompareCaption = "与文件比较";
    std::string sDifferencesCaption = "差异";
    std::string sColumnStart = "开始";
    std::string sColumnEnd = "结束";
    std::string sColumnCount = "字节数";
    std::string sCompareEqual = "缓冲区与 %s 相同.";
    std::string sCompareDiffers = "与 %s 不同: %d 字节, %d 处.";
    std::string sSizesDiffer = "大小不同: 缓冲区 %d 字节, 文件 %d 字节; 较短的一方按 0xFF 补齐比较.";
    std::string sRangesCut = "只列出前 %d 处.";
    // A failed verify: what the list compares, and reading the chip for it failed.
    std::string sVerifyDiffers = "芯片与缓冲区不同: %d 字节, %d 处.";
    // The chip map's tooltip: address range of the sector under the mouse and its state.
    std::string sMapSector = "0x%s-0x%s: %s";
    std::array<std::string, 4> sMapStates{"未计算", "空白 (全部 0xFF)", "已使用", "不同"};
    // What the Undo and Redo items call the editor's own steps (typing, deleting, pasting...), by kind.
    std::array<std::string, 11> sUndoKinds{"修改字节", "删除数据",   "插入数据",   "替换",
                                           "追加数据", "插入半字节", "删除半字节", "转换",
                                           "光标移动", "多项修改",   "全部数据"};
};

// Register(key, text) for every string, and Translate(key, entries, count) for the array, as
// RegisterTranslatableStrings and ForEachTextArray do for the main window's texts.
void RegisterBufferToolTexts(TBufferToolTexts& Texts,
                             const std::function<void(const std::string& Key, std::string& Text)>& Register);
void ForEachBufferToolArray(
    TBufferToolTexts& Texts,
    const std::function<void(const std::string& Key, std::string* Entries, size_t Count)>& Translate);
