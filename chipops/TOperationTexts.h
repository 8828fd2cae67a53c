#pragma once

#include "StatusLayout.h"

#include <array>
#include <string>

// The texts the chip operations put in front of the user, with their built-in Chinese defaults. The
// application registers each under its translation key (the key is the window class, a dot and the
// member name, e.g. "TFrmMain.sNoCH341") and replaces them when a language is chosen.
struct TOperationTexts {
    std::string sUseTime = "%s - 用时: %s";
    std::string sRW_UseTime = "%s - 速度: %d 字节/秒, 大小: %d 字节, 用时: %s";
    std::string sNoCH341 = "未发现有编程器连接到电脑!";
    std::string sNoChipEmpty = "该芯片不为空.";
    std::string sWriteOperTimeout = "写操作超时失败!";
    std::string sChipContentDifferent = "芯片内容与缓冲区内容不一致.";
    std::string sEraseOk = "芯片擦除操作完毕, 请使用查空功能检查是否为空!";
    std::string sChipBlank = "芯片是空白的!";
    std::string sChipVerfyOK = "芯片与缓冲区内容一致!";
    std::string sEraseTimeout = "擦除操作超时失败!";
    std::string sTransferFailed = "与编程器通讯失败!";
    // Outcome of an operation the user stopped, with the address it had reached.
    std::string sStoppedAt = "操作已停止于 0x%s.";
    // Added to the reason of a failed read, with the address it had reached.
    std::string sReadStoppedAt = "读取停止于 0x%s.";
    std::string sBufferUnchanged = "缓冲区保持不变.";
    // The status pane after a failed or stopped operation, with its caption.
    std::string sFailedStatus = "%s - 失败";
    std::string sNoFourByteMode = "该芯片大于16MB, 但芯片数据中没有访问16MB以上地址的方法!";
    // EN4B went out but the chip's address-mode bit (named) still shows 3-byte mode.
    std::string sFourByteModeNotEntered = "芯片没有进入 4 字节地址模式 (EN4B 之后 %s=0): 未读写任何内容.";
    // A chip of a family whose operations this version does not have (the family's caption).
    std::string sFamilyUnsupported = "本版本尚不能操作 %s 芯片.";
    // A chip row whose page size or address bytes cannot describe the chip.
    std::string sBadChipRow = "芯片数据有误 (页大小或地址字节数), 无法操作该芯片.";
    // The status register's protection bits stay set (WPEN with the WP pin held low).
    std::string sStatusLocked = "无法清除状态寄存器的写保护位 (BP0/BP1/WPEN): 请检查 WP 引脚.";
    // Detection outcomes that name no chip.
    std::string sNoChipAnswer = "芯片没有应答: 请检查芯片方向以及是否插好.";
    std::string sChipUnstable = "芯片每次读出的 ID 不同: 请重新插好芯片.";
    std::string sNotInDatabase = "该芯片不在数据库中.";
    std::string sSfdpFlash = "SFDP 芯片 (不在数据库中): %s 字节.";
    std::string sSeveralChips = "多个芯片符合, 请选择:";
    // Before erase, program or auto: the chip in the socket is not the selected one (what it
    // answered; the selected chip; the ID the selected chip answers), and the question that follows.
    std::string sChipMismatch = "插座中的芯片 (%s) 不是所选的芯片 %s (%s).";
    std::string sGoOnAnyway = "仍然继续吗?";
    // Ranges and smart write.
    std::string sRangeOutsideChip = "范围超出芯片容量!";
    std::string sNoSectorErase = "该芯片数据中没有可用的扇区擦除命令, 不能只擦除一部分!";
    // Sectors changed, sectors compared, sectors erased, pages programmed.
    std::string sSmartWriteSummary = "智能写入: %d / %d 个扇区有变化, 擦除 %d 个, 编程 %d 页";
    // 93-series parts: added to a failed verify; the driver library lacks the Microwire entry points;
    // the selected size fits no 93-series part.
    std::string sCheckOrgSetting = "请检查 ORG 设置 (8/16 位) 是否与芯片的 ORG 引脚一致.";
    std::string sNoMicrowireDriver = "驱动程序不支持 Microwire (93 系列) 芯片.";
    std::string sNoMicrowireFormat = "该芯片的容量不属于任何 93 系列芯片.";
    // Write protection before program and erase: the bits (BP=..), the range, the values.
    std::string sProtectionRemoved = "写保护 %s 已解除 (原受保护区域: %s).";
    std::string sProtectionRestored = "写保护 %s 已恢复: %s 重新受保护.";
    std::string sProtectionNotRestored = "写保护 %s 未能恢复, 请检查状态寄存器.";
    std::string sProtectionKept =
        "芯片仍处于写保护 (%s): %s 受保护. 未编程也未擦除任何内容; 请先解除保护 (状态寄存器对话框的"
        "\"解除保护\", 或命令行 --unprotect).";
    std::string sWpPinLow =
        "芯片的 WP 引脚为低电平: SRP0 已置位, 状态寄存器无法写入, 保护 (%s) 无法解除; %s "
        "仍受保护. 未编程也未擦除任何内容. 请将 WP# 拉高 (或将芯片从电路板上取下) 后重试.";
    std::string sStatusReadBack = "状态寄存器写入 %s 后读回 %s; %s 仍受保护. 未编程也未擦除任何内容.";
    TRangeWords RangeWords{"顶部 %s", "底部 %s", "整个芯片", "%d 个被锁定的块", "无"};

    // Busy texts, by TWorkStatus.
    std::array<std::string, 5> WorkStatus{"正在查空中...", "正在读取中...", "正在编程中...", "正在校验中...",
                                          "正在擦除中..."};

    // Captions of the operation buttons; the operations name themselves with these in the status texts.
    std::string BtnChkEmpty = "查空";
    std::string BtnRead = "读取";
    std::string BtnWrite = "编程";
    std::string BtnVerify = "校验";
    std::string BtnClean = "擦除";
    std::string BtnAuto = "自动";
};

enum TWorkStatus : int { wsBlankCheck = 0, wsRead = 1, wsProgram = 2, wsVerify = 3, wsErase = 4 };
