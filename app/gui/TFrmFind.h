#pragma once

#include "BufferFind.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The find dialog: a text or hex bytes, with or without letter case.
class TFrmFind : public QDialog {
    Q_OBJECT

public:
    TFrmFind(QWidget* Parent, const TFindDialogValues& Values);
    [[nodiscard]] TFindDialogValues Values() const;

private:
    void TxtFindChange();
    void cbHexClick();

    QLineEdit* TxtFind;
    QCheckBox* cbHex;
    QCheckBox* cbNoCase;
    QPushButton* BtnFind;
};

// Shows the find dialog at a screen position with the remembered search; on OK takes its values into
// State. Returns whether there is something to search.
bool ShowFindDialog(QWidget* Parent, TFindState& State, const QPoint& Position, bool SwapNibbles);
