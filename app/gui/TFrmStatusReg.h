#pragma once

#include "StatusLayout.h"
#include "TChipInfo.h"
#include "TMainTexts.h"
#include "TProgrammerLink.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

// The status registers of the selected SPI flash: a check box per bit, named and explained as the
// chip's family lays them out, the protected range in words, and Read, Write (after a confirmation)
// and Remove protection. A value that sets a one-time lock bit needs a second confirmation that says
// it is permanent. For a chip whose layout is unknown only the raw bits are shown and only Remove
// protection (clearing BP0..BP2) is offered.
class TFrmStatusReg : public QDialog {
    Q_OBJECT
public:
    // ChipInfo: the selected SPI flash's row, which must outlive the dialog.
    TFrmStatusReg(QWidget* Parent, TProgrammerLink& Link, const TChipInfo& ChipInfo, const TMainTexts& Texts);

    // Reads the chip; false (with the error shown) when no programmer is there.
    bool ReadChip();
    void WriteChip();
    void RemoveProtection();
    [[nodiscard]] TStatusValues Shown() const;

private:
    void Show(const TStatusValues& Values);
    void ShowRange(const TStatusValues& Values);
    [[nodiscard]] QString ToolTip(int Register, int Bit) const;
    [[nodiscard]] bool Connected();
    void ShowError(const std::string& Text);

    TProgrammerLink& Link;
    const TChipInfo& ChipInfo;
    const TMainTexts& Texts;
    const TStatusLayout& Layout;
    // [register][bit]
    std::vector<std::vector<QCheckBox*>> Bits;
    QLabel* LblRange;
    QPushButton* BtnWrite;
    TStatusValues Read;
};
