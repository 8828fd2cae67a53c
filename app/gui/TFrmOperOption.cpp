#include "TFrmOperOption.h"

#include "FormTranslation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

QGroupBox* Group(QWidget* Parent, const char* Name, const char* Title,
                 std::initializer_list<QWidget*> Children) {
    auto* box = new QGroupBox(Text(Title), Parent);
    box->setObjectName(QString::fromLatin1(Name));
    auto* layout = new QVBoxLayout(box);
    for (QWidget* child : Children)
        layout->addWidget(child);
    return box;
}

} // namespace

TFrmOperOption::TFrmOperOption(QWidget* Parent) : QDialog(Parent) {
    setObjectName("TFrmOperOption");
    setWindowTitle(Text("操作选项"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    ChkWriteCompleteVerify = new QCheckBox(Text("写入完成后校验"), this);
    ChkWriteCompleteVerify->setObjectName("ChkWriteCompleteVerify");
    ChkSmartWrite = new QCheckBox(Text("只写入变化的扇区"), this);
    ChkSmartWrite->setObjectName("ChkSmartWrite");
    ChkUseFastRead = new QCheckBox(Text("使用快速读取模式"), this);
    ChkUseFastRead->setObjectName("ChkUseFastRead");
    ChkUseAAI = new QCheckBox(Text("SST/ESMT芯片使用AAI编程模式"), this);
    ChkUseAAI->setObjectName("ChkUseAAI");
    ChkReprotect = new QCheckBox(Text("完成后重新写保护"), this);
    ChkReprotect->setObjectName("ChkReprotect");
    CL = new QListWidget(this);
    CL->setObjectName("CL");
    for (const char* step : {"擦      除", "查      空", "编      程", "校      验"}) {
        auto* item = new QListWidgetItem(Text(step), CL);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    CL->setFixedHeight(CL->sizeHintForRow(0) * 4 + 2 * CL->frameWidth() + 4);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("Buttons");
    auto* ok = buttons->addButton(Text("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("BtnOK");
    auto* cancel = buttons->addButton(Text("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("BtnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group(this, "GroupBox1", "常规", {ChkWriteCompleteVerify, ChkSmartWrite}));
    layout->addWidget(Group(this, "GroupBox2", "25 芯片", {ChkUseFastRead, ChkUseAAI, ChkReprotect}));
    layout->addWidget(Group(this, "GroupBox3", "自动编程选项", {CL}));
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetFormClassName(*this, QStringLiteral("TFrmOperOption"));
    TranslateFormTexts(*this);
}

void TFrmOperOption::SetOptions(const TOperationOptions& Options) {
    ChkWriteCompleteVerify->setChecked(Options.IsWriteCompleteVerify);
    ChkUseFastRead->setChecked(Options.UseFastRead);
    ChkUseAAI->setChecked(Options.UseAAI);
    ChkSmartWrite->setChecked(Options.SmartWrite);
    ChkReprotect->setChecked(Options.Reprotect);
    Stored = Options;
    const bool steps[] = {Options.IsClean, Options.IsChkBlank, Options.IsProgramming, Options.IsVerify};
    // A translation may have given the list another number of lines: only the lines there are count.
    for (int i = 0; i < 4 && i < CL->count(); ++i)
        CL->item(i)->setCheckState(steps[i] ? Qt::Checked : Qt::Unchecked);
}

TOperationOptions TFrmOperOption::Options() const {
    TOperationOptions options = Stored;
    options.IsWriteCompleteVerify = ChkWriteCompleteVerify->isChecked();
    options.UseFastRead = ChkUseFastRead->isChecked();
    options.UseAAI = ChkUseAAI->isChecked();
    options.SmartWrite = ChkSmartWrite->isChecked();
    options.Reprotect = ChkReprotect->isChecked();
    bool* steps[] = {&options.IsClean, &options.IsChkBlank, &options.IsProgramming, &options.IsVerify};
    for (int i = 0; i < 4 && i < CL->count(); ++i)
        *steps[i] = CL->item(i)->checkState() == Qt::Checked;
    return options;
}
