#include "TFrmChipChoice.h"

#include "DialogButtons.h"
#include "FormTranslation.h"
#include "LowVoltageMark.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

QString Q(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace

TFrmChipChoice::TFrmChipChoice(QWidget* Parent, const std::vector<TChipIdRow>& Candidates, int Preselected,
                               const TMainTexts& Texts)
    : QDialog(Parent) {
    setObjectName("TFrmChipChoice");
    setWindowTitle(Text("选择芯片"));

    auto* prompt = new QLabel(Text("多个芯片符合读到的 ID. 请选择插座中的芯片:"), this);
    prompt->setObjectName("lbPrompt");
    prompt->setWordWrap(true);

    Grid = new QTableWidget(static_cast<int>(Candidates.size()), 4, this);
    Grid->setObjectName("Grid");
    Grid->setHorizontalHeaderLabels({Text("厂商"), Text("芯片名称"), Text("容量"), Text("电压")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->setVisible(false);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setMinimumSize(520, 160);
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const TChipIdRow& chip = Candidates[static_cast<size_t>(row)];
        const QString cells[] = {Q(chip.Manufacture),
                                 Q(WithLowVoltageMark(chip.ChipName, chip.Voltage, Texts)), Q(chip.ChipSize),
                                 Q(chip.Voltage)};
        for (int column = 0; column < 4; ++column)
            Grid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Every column as wide as its header and cells (a name with the 1.8 V mark is long); the
    // voltage takes what is left.
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    if (Grid->rowCount() > 0)
        Grid->selectRow(Preselected >= 0 && Preselected < Grid->rowCount() ? Preselected : 0);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });

    auto* Btns = AcceptCancelButtons(*this, Text("选择(&S)"), "BtnSelect");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(Grid, 1);
    layout->addWidget(Btns);
    SetFormClassName(*this, QStringLiteral("TFrmChipChoice"));
    TranslateFormTexts(*this);
}

int TFrmChipChoice::Chosen() const {
    const auto selected = Grid->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}
