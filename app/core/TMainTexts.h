#pragma once

#include "BufferFileName.h"
#include "Family.h"
#include "TBufferFileTexts.h"
#include "TBufferToolTexts.h"
#include "TOperationTexts.h"
#include "TStatusRegisterTexts.h"

#include <array>
#include <functional>
#include <string>

// The texts the program's code puts in front of the user, with their built-in Chinese defaults. Each is
// registered for translation under the key "<window class>.<name>"; a language that defines the key
// replaces the text, one that does not leaves it as it is.
struct TMainTexts {
    std::string Caption = "Vellcrest";
    std::string sCH341_Status = "设备连接状态: %s.";
    std::string sEditorOffset = "位置: %s, %d";
    std::string sRangeAddress = "范围(0x00000000-0x%s)";
    std::string sBeginRange = "开始地址超出范围";
    std::string sEndRange = "结束地址超出范围";
    std::string sNotExit = "编程器工作中, 禁止退出.";
    std::string sChipFindCount = "共找到 %d 个结果."; // TFrmChipSel
    std::string sFindNotWords = "找不到 \"%s\"";
    std::string sGoto = "转到";
    // The about box.
    std::string sAboutCaption = "关于";
    std::string sVerCaption = "版本: %s";
    std::string sAuthorCaption = "作者:";
    std::string sClose = "关闭(&C)";
    std::string sAuthor = "Vellcrest 开发者";
    std::string sCopyright = "自由软件, 按原样提供, 不附带任何担保.";
    // The progress bar's text after a failed or stopped operation.
    std::string sProgressFailed = "失败";
    // Chip commands while no chip could be loaded from the chip database.
    std::string sNoChipSelected = "没有选择芯片: 芯片数据库不可用. 请放好 DataBase.Dat 后重新选择芯片类型.";
    // A chip command on a buffer whose length is not the chip's: buffer length, chip size.
    std::string sBufferShorter = "缓冲区有 %d 字节, 而芯片有 %d 字节. 用 0xFF 把缓冲区补足到芯片大小吗?";
    std::string sBufferLonger = "缓冲区有 %d 字节, 而芯片有 %d 字节. 把缓冲区截断到芯片大小吗?";
    std::string sPadBuffer = "补足";
    std::string sCutBuffer = "截断";
    // Closing with a buffer edited since it was last loaded, saved or read from the chip.
    std::string sSaveChanges = "缓冲区的修改尚未保存. 保存吗?";
    std::string sSave = "保存";
    std::string sDiscard = "不保存";
    std::string sCancel = "取消";
    // A 1.8 V chip selected (its name): the programmer's 3.3 V would harm it.
    std::string sLowVoltageChip =
        "%s 是 1.8V 芯片: CH341A 编程器输出 3.3V, 需要 1.8V 转接座, 否则可能损坏芯片.";
    // After a 1.8 V chip's name in the chip lists and `vellcrest-cli list`.
    std::string sLowVoltageMark = "1.8V";
    // Going on with a chip that is not the selected one.
    std::string sGoOn = "继续";
    // Texts of the chip operations (shared with them), and their busy texts.
    TOperationTexts Operation;
    // The status-register dialog.
    TStatusRegisterTexts StatusRegister;
    // The open and save dialogs' file types, as "description|patterns|...".
    std::string sBufferFileFilter = BufferFileFilter;
    // Why the driver library is not in use (library name, then the reason or the entry point).
    std::string sDriverNotLoaded = "无法加载驱动库 %s: %s";
    std::string sDriverEntryMissing = "驱动库 %s 缺少入口点 %s, 无法使用.";
    // Find Next reached the end of the buffer.
    std::string sFindWrapAround = "已查找到缓冲区末尾, 是否从头开始继续查找?";
    std::string sFindFromStart = "从头查找";
    // vellcrest-cli: the automatic sequence ended well (its steps), and a programmed chip that differs
    // from the buffer (first differing address in hex, number of differing bytes).
    std::string sAutoDone = "自动操作完成: %s.";
    std::string sChipNotErased = "芯片未擦除? 请先擦除或使用自动. 第一个不同的地址: 0x%s, 共 %d 字节不同.";
    std::string sChipDiffersAt = "芯片内容与缓冲区内容不一致. 第一个不同的地址: 0x%s, 共 %d 字节不同.";
    // An operation on the editor's selection: the question before it starts (caption, first and last
    // address in hex, byte count), the note added when an erase takes in whole sectors, the refusal
    // without a selection, and the start button.
    std::string sRangeConfirm = "%s 范围 0x%s - 0x%s (%d 字节). 是否开始?";
    std::string sRangeRounded = "擦除以整扇区进行: 范围已扩展到所在的整个扇区.";
    std::string sNoSelection = "请先在编辑器中选择要操作的范围!";
    std::string sStart = "开始";
    // Texts of loading buffer files (shared with the loader).
    TBufferFileTexts BufferFile;
    // The operation log file cannot be written (its path, the reason): said once in the log panel, and
    // by vellcrest-cli as a warning.
    std::string sLogFileFailed = "无法写入操作日志文件 %s: %s.";
    // A recent file chosen from the File menu that is gone (its path).
    std::string sRecentFileMissing = "文件 %s 已不存在, 已从最近的文件列表中删除.";
    // Help without its manual (the path looked for), or without a browser to show it (its path).
    std::string sManualMissing = "找不到用户手册 %s. 请重新安装本程序.";
    std::string sManualNotOpened = "无法在浏览器中打开用户手册 %s.";
    std::array<std::string, 2> sConnectionStatus{"未连接", "已连接"};
    // One programmer in the chooser of several: its device index, where it is plugged in (and its serial
    // number).
    std::string sProgrammerDevice = "编程器 %d: %s";
    std::array<std::string, 2> sInsertMode{"覆盖", "插入"};
    // The family list's captions, in Family order.
    std::array<std::string, FamilyCount> sFamily{FamilyCaptions[0], FamilyCaptions[1], FamilyCaptions[2],
                                                 FamilyCaptions[3]};
    // History, checksums, compare and the chip map.
    TBufferToolTexts BufferTools;
};

// Calls Register(key, text) for every translatable string, in registration order: the twenty of the
// main window and the chip search, the six of the about box, then the texts added since.
void RegisterTranslatableStrings(
    TMainTexts& Texts, const std::function<void(const std::string& Key, std::string& Text)>& Register);

// Calls Translate(array key, entries) for the translated arrays; the key of entry i is the array
// key followed by i ("TFrmMain.WorkStatus0").
void ForEachTextArray(
    TMainTexts& Texts,
    const std::function<void(const std::string& Key, std::string* Entries, size_t Count)>& Translate);
