#pragma once

#include "TOperationOptions.h"

#include <QDialog>

class QCheckBox;
class QListWidget;

// The operation options dialog: read-back after programming, the two SPI flash options and the steps
// of the automatic sequence.
class TFrmOperOption : public QDialog {
    Q_OBJECT

public:
    explicit TFrmOperOption(QWidget* Parent);

    void SetOptions(const TOperationOptions& Options);
    [[nodiscard]] TOperationOptions Options() const;

private:
    QCheckBox* ChkWriteCompleteVerify;
    QCheckBox* ChkUseFastRead;
    QCheckBox* ChkUseAAI;
    QCheckBox* ChkSmartWrite;
    QCheckBox* ChkReprotect;
    QListWidget* CL;
    TOperationOptions Stored;
};
