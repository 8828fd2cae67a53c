#include "TFrmChipSel.h"

#include "DialogButtons.h"
#include "FormTranslation.h"
#include "FormatText.h"
#include "LowVoltageMark.h"
#include "TMainTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

} // namespace

TFrmChipSel::TFrmChipSel(QWidget* Parent, TDM& Database, const TMainTexts& Texts)
    : QDialog(Parent), DM(Database), Texts(Texts) {
    setObjectName("TFrmChipSel");
    setWindowTitle(Text("芯片查找"));

    auto* label = new QLabel(Text("器件名称: "), this);
    label->setObjectName("Label1");
    TxtChipFind = new QLineEdit(this);
    TxtChipFind->setObjectName("TxtChipFind");
    auto* lbChipFindInfo = new QLabel(Text("不区分大小写, 支持 '*' 通配符, 例如: EN25*80"), this);
    lbChipFindInfo->setObjectName("lbChipFindInfo");
    lbChipFindCount = new QLabel(this);
    lbChipFindCount->setObjectName("lbChipFindCount");

    DBGrid = new QTableWidget(0, 4, this);
    DBGrid->setObjectName("DBGrid");
    DBGrid->setHorizontalHeaderLabels({Text("芯片名称"), Text("容量"), Text("厂商"), Text("类型")});
    // The name column fits a name with the 1.8 V mark after it.
    const int widths[] = {160, 100, 100, 100};
    for (int i = 0; i < 4; ++i)
        DBGrid->setColumnWidth(i, widths[i]);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->setVisible(false);
    DBGrid->setMinimumSize(480, 300);
    connect(DBGrid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });

    auto* Btns = AcceptCancelButtons(*this, Text("选择(&S)"), "BtnSelect");

    // Letters become upper case while typing, so the search does not depend on the case typed.
    connect(TxtChipFind, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = TxtChipFind->cursorPosition();
        TxtChipFind->setText(text.toUpper());
        TxtChipFind->setCursorPosition(cursor);
    });
    connect(TxtChipFind, &QLineEdit::textChanged, this, &TFrmChipSel::TxtChipFindChange);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(TxtChipFind, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbChipFindInfo);
    layout->addWidget(lbChipFindCount);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(Btns);

    // The wheel pages the grid, and nothing else in this dialog, while the dialog exists.
    qApp->installEventFilter(this);
    SetFormClassName(*this, QStringLiteral("TFrmChipSel"));
    TranslateFormTexts(*this);
    TxtChipFindChange();
}

TFrmChipSel::~TFrmChipSel() {
    qApp->removeEventFilter(this);
}

void TFrmChipSel::TxtChipFindChange() {
    DM.OpenChipSearch(TDM::ChipSearchFilter(TxtChipFind->text().toStdString()));
    Rows = DM.ReadChipRows();
    DBGrid->setRowCount(static_cast<int>(Rows.size()));
    for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
        const TChipListRow& row = Rows[static_cast<size_t>(r)];
        const QString cells[] = {QString::fromStdString(WithLowVoltageMark(row.ChipName, row.Voltage, Texts)),
                                 QString::fromStdString(row.ChipSize),
                                 QString::fromStdString(row.Manufacture),
                                 QString::fromStdString(Texts.sFamily[FamilyOfChipType(row.ChipType)])};
        for (int c = 0; c < 4; ++c)
            DBGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!Rows.empty())
        DBGrid->selectRow(0);
    lbChipFindCount->setText(
        QString::fromStdString(FormatText(Texts.sChipFindCount, {int64_t{DM.ChipTable().RecordCount()}})));
}

void TFrmChipSel::done(int Result) {
    if (Result == QDialog::Accepted) {
        const int row = DBGrid->currentRow();
        if (row < 0 || row >= static_cast<int>(Rows.size()))
            return; // nothing to choose: the dialog stays
        ChosenRow = Rows[static_cast<size_t>(row)];
    }
    QDialog::done(Result);
}

bool TFrmChipSel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() != QEvent::Wheel)
        return QDialog::eventFilter(Watched, Event);
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    if (DBGrid->hasFocus()) {
        const auto* wheel = static_cast<QWheelEvent*>(Event);
        DBGrid->verticalScrollBar()->triggerAction(wheel->angleDelta().y() > 0
                                                       ? QAbstractSlider::SliderPageStepSub
                                                       : QAbstractSlider::SliderPageStepAdd);
    }
    return true;
}
