#pragma once

#include "BufferFill.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QRadioButton;
struct TMainTexts;

// The fill dialog: a pattern (8- or 16-bit constant, random bytes, 8- or 16-bit sequence) and an
// address range. It stays open until the range is valid or the user cancels.
class TFrmFill : public QDialog {
    Q_OBJECT

public:
    TFrmFill(QWidget* Parent, const TMainTexts& Texts, uint32_t BufferSize);

    [[nodiscard]] TFillDialogValues Values() const;
    // Shows what was filled last: the pattern always, the range when it still fits the buffer.
    void SetValues(const TFillDialogValues& Values);
    void done(int Result) override;

private:
    void UpdateFields();

    const TMainTexts& Texts;
    uint32_t MaxAddress;
    QRadioButton* rbbit[5];
    QLineEdit* txtbit1;
    QLineEdit* txtbit2;
    QLineEdit* txtBegin;
    QLineEdit* txtEnd;
    QGroupBox* GB2;
};
