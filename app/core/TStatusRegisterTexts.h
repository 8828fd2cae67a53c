#pragma once

#include <string>

// The texts of the status-register dialog, registered under "TFrmStatusReg.<name>".
struct TStatusRegisterTexts {
    // The values to write ("SR1=0x00, SR2=0x02"), before anything is sent.
    std::string sConfirmWrite = "将 %s 写入芯片的状态寄存器吗?";
    std::string sWrite = "写入";
    // Values, then the one-time bits they would set.
    std::string sConfirmPermanent = "写入 %s 会永久设置 %s: 芯片以后再也无法改回. 确定要永久锁定吗?";
    std::string sLockForGood = "永久锁定";
    // Register, value written, value read back.
    std::string sReadBackDiffers = "%s 写入 %s 后读回 %s.";
    std::string sProtectedRange = "受保护: %s";
    std::string sUnknownLayout = "此芯片的状态寄存器布局未知: 只显示原始位, 只能清除 BP 位.";
    std::string sNotProtected = "芯片没有写保护.";
    // Tooltips of the bits, by what they do.
    std::string sTipBlockProtect = "块保护位: 与 TB/SEC/CMP 一起决定受保护的区域";
    std::string sTipTopBottom = "TB: 受保护区域从芯片底部 (1) 或顶部 (0) 算起";
    std::string sTipSector = "SEC: 以 4 KiB 扇区 (1) 或 64 KiB 块 (0) 为单位保护";
    std::string sTipComplement = "CMP: 保护 BP 位所指区域以外的部分";
    std::string sTipStatusProtect = "SRP0/SRWD/BPL: 置位时, WP# 引脚为低电平就不能写状态寄存器";
    std::string sTipStatusProtect1 = "SRP1: 与 SRP0 一起可以永久锁定状态寄存器";
    std::string sTipEepromBlockProtect = "BP0/BP1: 保护 EEPROM 的高 1/4 (01), 高 1/2 (10) 或全部 (11)";
    std::string sTipWriteProtectEnable = "WPEN: 置位时, WP 引脚为低电平就不能写状态寄存器";
    std::string sTipQuad = "QE: 四线模式; 清除它会改变 WP#/HOLD# 引脚的用途";
    std::string sTipOneTime = "一次性位: 置位后永远无法清除";
    std::string sTipChipOwn = "由芯片自己设置, 不能写入";
    std::string sTipOther = "状态位 %s";
};
