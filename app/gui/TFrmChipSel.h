#pragma once

#include "TDM.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;
struct TMainTexts;

// The chip search: every chip of the chip list, narrowed while the user types a name pattern ('*' for
// any run of characters). On OK the chosen row's family, manufacturer and name are kept for the caller.
class TFrmChipSel : public QDialog {
    Q_OBJECT

public:
    TFrmChipSel(QWidget* Parent, TDM& Database, const TMainTexts& Texts);
    ~TFrmChipSel() override;

    // The chosen chip, read from the current row when the dialog closed with OK.
    [[nodiscard]] const TChipListRow& Chosen() const { return ChosenRow; }

    void TxtChipFindChange();
    void done(int Result) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TDM& DM;
    const TMainTexts& Texts;
    std::vector<TChipListRow> Rows;
    TChipListRow ChosenRow;
    QLineEdit* TxtChipFind;
    QLabel* lbChipFindCount;
    QTableWidget* DBGrid;
};
