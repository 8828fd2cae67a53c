#pragma once

#include "ChipMatching.h"
#include "TMainTexts.h"

#include <QDialog>

#include <vector>

class QTableWidget;

// The chooser detection opens when several database rows fit what the chip answered: one line per
// candidate (maker, name, size, voltage where the database knows it). Nothing is taken silently: the
// user picks a line or cancels, and the selection then stays as it was.
class TFrmChipChoice : public QDialog {
    Q_OBJECT

public:
    // Preselected: the line selected at the start (the choice remembered for this ID), -1 for the first.
    TFrmChipChoice(QWidget* Parent, const std::vector<TChipIdRow>& Candidates, int Preselected,
                   const TMainTexts& Texts);

    // The line picked, -1 when none is selected.
    [[nodiscard]] int Chosen() const;

private:
    QTableWidget* Grid;
};
