#include "TFrmStatusReg.h"

#include "FormTranslation.h"
#include "FormatText.h"
#include "StatusRegisters.h"
#include "TDriverCallCheck.h"
#include "TMessageBoxes.h"
#include "WriteProtection.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QString Utf8(const std::string& Text) {
    return QString::fromStdString(Text);
}

std::string HexByte(uint8_t Value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", Value);
    return text;
}

bool Starts(const char* Name, const char* Prefix) {
    return std::string(Name).rfind(Prefix, 0) == 0;
}

} // namespace

TFrmStatusReg::TFrmStatusReg(QWidget* Parent, TProgrammerLink& Link, const TChipInfo& ChipInfo,
                             const TMainTexts& Texts)
    : QDialog(Parent), Link(Link), ChipInfo(ChipInfo), Texts(Texts), Layout(StatusLayoutOf(ChipInfo)) {
    setObjectName("TFrmStatusReg");
    setWindowTitle(QString::fromUtf8("状态寄存器"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(
        Utf8(ChipInfo.Manufacture + " " + ChipInfo.ChipName + " - " + StatusLayoutName(Layout.Id)), this);
    title->setObjectName("LblChip");
    // The chip, the bit names and the range come from the program, not from the language file.
    title->setProperty(TagProperty, NoTranslateTag);
    layout->addWidget(title);
    if (!Layout.Known()) {
        auto* unknown = new QLabel(Utf8(Texts.StatusRegister.sUnknownLayout), this);
        unknown->setObjectName("LblUnknownLayout");
        unknown->setProperty(TagProperty, NoTranslateTag);
        unknown->setWordWrap(true);
        layout->addWidget(unknown);
    }
    for (size_t r = 0; r < Layout.Registers.size(); ++r) {
        const TStatusRegisterInfo& info = Layout.Registers[r];
        auto* box = new QGroupBox(
            QString::fromLatin1("%1 (0x%2)").arg(info.Name).arg(info.ReadOpcode, 2, 16, QLatin1Char('0')),
            this);
        box->setObjectName(QString::fromLatin1("Group_") + info.Name);
        box->setProperty(TagProperty, NoTranslateTag);
        auto* grid = new QGridLayout(box);
        std::vector<QCheckBox*> bits(8);
        for (int b = 7; b >= 0; --b) {
            const char* name = info.Bits[static_cast<size_t>(b)];
            const QString text = name ? QString::fromLatin1(name) : QString::fromLatin1("bit%1").arg(b);
            auto* check = new QCheckBox(text, box);
            check->setObjectName(QString::fromLatin1(info.Name) + "_" + text);
            check->setToolTip(ToolTip(static_cast<int>(r), b));
            const bool writable = Layout.Known() && (info.VolatileBits & (1u << b)) == 0 &&
                                  (info.WriteOpcode != 0 || (r == 1 && Layout.TwoByteWrite));
            check->setEnabled(writable && name != nullptr);
            grid->addWidget(check, 0, 7 - b);
            bits[static_cast<size_t>(b)] = check;
        }
        Bits.push_back(bits);
        layout->addWidget(box);
    }
    LblRange = new QLabel(this);
    LblRange->setObjectName("LblRange");
    LblRange->setProperty(TagProperty, NoTranslateTag);
    LblRange->setWordWrap(true);
    layout->addWidget(LblRange);

    auto* buttons = new QDialogButtonBox(this);
    auto* read = buttons->addButton(QString::fromUtf8("读取(&R)"), QDialogButtonBox::ActionRole);
    read->setObjectName("BtnRead");
    BtnWrite = buttons->addButton(QString::fromUtf8("写入(&W)"), QDialogButtonBox::ActionRole);
    BtnWrite->setObjectName("BtnWrite");
    BtnWrite->setEnabled(Layout.Known());
    auto* unprotect = buttons->addButton(QString::fromUtf8("解除保护(&P)"), QDialogButtonBox::ActionRole);
    unprotect->setObjectName("BtnUnprotect");
    auto* close = buttons->addButton(QString::fromUtf8("关闭(&C)"), QDialogButtonBox::RejectRole);
    close->setObjectName("BtnClose");
    connect(read, &QPushButton::clicked, this, [this] { ReadChip(); });
    connect(BtnWrite, &QPushButton::clicked, this, &TFrmStatusReg::WriteChip);
    connect(unprotect, &QPushButton::clicked, this, &TFrmStatusReg::RemoveProtection);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    SetFormClassName(*this, QStringLiteral("TFrmStatusReg"));
    TranslateFormTexts(*this);
}

QString TFrmStatusReg::ToolTip(int Register, int Bit) const {
    const TStatusRegisterInfo& info = Layout.Registers[static_cast<size_t>(Register)];
    const char* name = info.Bits[static_cast<size_t>(Bit)];
    const TStatusRegisterTexts& t = Texts.StatusRegister;
    const uint8_t mask = static_cast<uint8_t>(1u << Bit);
    if ((info.OneTimeBits & mask) != 0)
        return Utf8(t.sTipOneTime);
    if ((info.VolatileBits & mask) != 0)
        return Utf8(t.sTipChipOwn);
    if (name == nullptr)
        return Utf8(FormatText(t.sTipOther, {"bit" + std::to_string(Bit)}));
    if (Layout.Id == slSpiEeprom && Starts(name, "BP"))
        return Utf8(t.sTipEepromBlockProtect);
    const std::pair<const char*, const std::string*> tips[] = {{"WPEN", &t.sTipWriteProtectEnable},
                                                               {"BP", &t.sTipBlockProtect},
                                                               {"TB", &t.sTipTopBottom},
                                                               {"SEC", &t.sTipSector},
                                                               {"CMP", &t.sTipComplement},
                                                               {"SRP0", &t.sTipStatusProtect},
                                                               {"SRWD", &t.sTipStatusProtect},
                                                               {"BPL", &t.sTipStatusProtect},
                                                               {"SRP1", &t.sTipStatusProtect1},
                                                               {"QE", &t.sTipQuad}};
    for (const auto& [prefix, tip] : tips)
        if (Starts(name, prefix))
            return Utf8(*tip);
    return Utf8(FormatText(t.sTipOther, {std::string(name)}));
}

void TFrmStatusReg::ShowError(const std::string& Text) {
    TMessageBoxes::Show(this, QMessageBox::Critical, Utf8(Texts.Caption), Utf8(Text));
}

bool TFrmStatusReg::Connected() {
    if (Link.Connected())
        return true;
    ShowError(Texts.Operation.sNoCH341);
    return false;
}

void TFrmStatusReg::Show(const TStatusValues& Values) {
    Read = Values;
    for (size_t r = 0; r < Bits.size(); ++r)
        for (size_t b = 0; b < 8; ++b)
            Bits[r][b]->setChecked(((Values.Registers[r] >> b) & 1) != 0);
    ShowRange(Values);
}

void TFrmStatusReg::ShowRange(const TStatusValues& Values) {
    const auto size = static_cast<uint32_t>(std::max(ChipInfo.Size, 0));
    const TProtectedRange range = Layout.ProtectedRange(Values, size);
    const std::string text = range.Empty() ? Texts.StatusRegister.sNotProtected
                                           : FormatText(Texts.StatusRegister.sProtectedRange,
                                                        {Layout.ProtectionBits(Values) + ": " +
                                                         RangeText(range, size, Texts.Operation.RangeWords)});
    LblRange->setText(Utf8(text));
}

TStatusValues TFrmStatusReg::Shown() const {
    TStatusValues values = Read;
    for (size_t r = 0; r < Bits.size(); ++r) {
        uint8_t value = 0;
        for (size_t b = 0; b < 8; ++b)
            if (Bits[r][b]->isChecked())
                value = static_cast<uint8_t>(value | (1u << b));
        values.Registers[r] = value;
    }
    return values;
}

bool TFrmStatusReg::ReadChip() {
    if (!Connected())
        return false;
    const TDriverCallCheck check(Link.DriverApi());
    const TStatusValues values = TStatusRegisterAccess(check.Api(), ChipInfo).Read();
    if (check.Failures() > 0) {
        ShowError(Texts.Operation.sTransferFailed);
        return false;
    }
    Show(values);
    return true;
}

void TFrmStatusReg::WriteChip() {
    if (!Layout.Known() || !Connected())
        return;
    const TStatusValues wanted = Shown();
    std::string values;
    for (size_t r = 0; r < Layout.Registers.size(); ++r)
        if (Layout.Registers[r].WriteOpcode != 0 || (r == 1 && Layout.TwoByteWrite))
            values += (values.empty() ? "" : ", ") + std::string(Layout.Registers[r].Name) + "=" +
                      HexByte(wanted.Registers[r]);
    const TStatusRegisterTexts& t = Texts.StatusRegister;
    const QStringList writeButtons{Utf8(t.sWrite), Utf8(Texts.sCancel)};
    if (TMessageBoxes::Ask(this, Utf8(Texts.Caption), Utf8(FormatText(t.sConfirmWrite, {values})),
                           writeButtons, 1) != 0)
        return;
    const auto permanent = Layout.PermanentBits(Read, wanted);
    if (!permanent.empty()) {
        std::string names;
        for (const auto& bit : permanent)
            names += (names.empty() ? "" : ", ") + bit;
        const QStringList lockButtons{Utf8(t.sLockForGood), Utf8(Texts.sCancel)};
        if (TMessageBoxes::Ask(this, Utf8(Texts.Caption),
                               Utf8(FormatText(t.sConfirmPermanent, {values, names})), lockButtons, 1) != 0)
            return;
    }
    const TDriverCallCheck check(Link.DriverApi());
    const TStatusRegisterAccess access(check.Api(), ChipInfo);
    access.Write(wanted);
    const TStatusValues after = access.Read();
    if (check.Failures() > 0) {
        ShowError(Texts.Operation.sTransferFailed);
        return;
    }
    Show(after);
    std::string differs;
    for (size_t r = 0; r < Layout.Registers.size(); ++r) {
        const uint8_t settable = static_cast<uint8_t>(~Layout.Registers[r].VolatileBits);
        if ((after.Registers[r] & settable) != (wanted.Registers[r] & settable))
            differs +=
                (differs.empty() ? "" : "\n") +
                FormatText(t.sReadBackDiffers, {std::string(Layout.Registers[r].Name),
                                                HexByte(wanted.Registers[r]), HexByte(after.Registers[r])});
    }
    if (!differs.empty())
        ShowError(differs);
}

void TFrmStatusReg::RemoveProtection() {
    if (!Connected())
        return;
    const TDriverCallCheck check(Link.DriverApi());
    TWriteProtection protection(check.Api(), ChipInfo, Texts.Operation);
    const bool free = protection.Prepare([] {}, true);
    const TStatusValues after = TStatusRegisterAccess(check.Api(), ChipInfo).Read();
    if (check.Failures() > 0) {
        ShowError(Texts.Operation.sTransferFailed);
        return;
    }
    Show(after);
    if (!free)
        ShowError(protection.Failure());
    else
        TMessageBoxes::Show(this, QMessageBox::Information, Utf8(Texts.Caption),
                            Utf8(protection.RemovedNote().empty() ? Texts.StatusRegister.sNotProtected
                                                                  : protection.RemovedNote()));
}
