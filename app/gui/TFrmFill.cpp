/*
 * Builds the fill dialog and moves its choices between the radio buttons, the text fields and a
 * TFillDialogValues. The five radio buttons map by index to the five TFillMode values, in the same
 * order in Values and SetValues. Only the two constant modes get an enabled hex field. On OK, done
 * checks the address range with CheckFillRange and the pattern input by building a fill plan; a
 * failure shows a message and keeps the dialog open, so an accepted dialog holds values that
 * passed both checks.
 */
#include "TFrmFill.h"

#include "DialogButtons.h"
#include "EFillInputError.h"
#include "FormTranslation.h"
#include "TMainTexts.h"
#include "TMessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

// A field of at most Digits hex characters; the validator also accepts an empty text, so an empty
// field is left for the checks at OK to report.
QLineEdit* HexField(QWidget* Parent, const char* Name, int Digits, const QString& Value) {
    auto* field = new QLineEdit(Value, Parent);
    field->setObjectName(QString::fromLatin1(Name));
    field->setMaxLength(Digits);
    // Only hex digits can be typed, as the key filter of the fields allows.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), field));
    return field;
}

} // namespace

TFrmFill::TFrmFill(QWidget* Parent, const TMainTexts& Texts, uint32_t BufferSize)
    : QDialog(Parent), Texts(Texts), MaxAddress(BufferSize - 1) {
    setObjectName("TFrmFill");
    setWindowTitle(Text("填充缓冲区"));
    // With the fixed size constraint of the layout, the dialog cannot be resized, and only a close
    // button appears in its title bar.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto* GB1 = new QGroupBox(Text("数据"), this);
    GB1->setObjectName("GB1");
    const char* captions[] = {"常量字节 (8bit)", "常量字节 (16bit)", "随机数", "序列字节 (8bit)",
                              "序列字节 (16bit)"};
    auto* grid = new QGridLayout(GB1);
    // Radio buttons in one group box are exclusive, so once rbbit[0] is checked exactly one of
    // them is; every toggle re-runs UpdateFields.
    for (int i = 0; i < 5; ++i) {
        rbbit[i] = new QRadioButton(Text(captions[i]), GB1);
        rbbit[i]->setObjectName(QStringLiteral("rbbit%1").arg(i + 1));
        grid->addWidget(rbbit[i], i, 0);
        connect(rbbit[i], &QRadioButton::toggled, this, &TFrmFill::UpdateFields);
    }
    // Two digits hold an 8-bit constant, four a 16-bit one.
    txtbit1 = HexField(GB1, "txtbit1", 2, QString::fromLatin1(FillBit1Default));
    txtbit2 = HexField(GB1, "txtbit2", 4, QString::fromLatin1(FillBit2Default));
    grid->addWidget(new QLabel(QStringLiteral("HEX:"), GB1), 0, 1);
    grid->addWidget(txtbit1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("HEX:"), GB1), 1, 1);
    grid->addWidget(txtbit2, 1, 2);
    rbbit[0]->setChecked(true);

    GB2 = new QGroupBox(QString::fromStdString(RangeCaption(Texts.sRangeAddress, MaxAddress)), this);
    GB2->setObjectName("GB2");
    // Eight digits cover any 32-bit address; the range starts as the whole buffer, so a 1024-byte
    // buffer gives 0 to the AddressText of 1023.
    txtBegin = HexField(GB2, "txtBegin", 8, QStringLiteral("0"));
    txtEnd = HexField(GB2, "txtEnd", 8, QString::fromStdString(AddressText(MaxAddress)));
    auto* lbBegin = new QLabel(Text("开始地址:"), GB2);
    lbBegin->setObjectName("lbBegin");
    auto* lbEnd = new QLabel(Text("结束地址:"), GB2);
    lbEnd->setObjectName("lbEnd");
    auto* range = new QFormLayout(GB2);
    range->addRow(lbBegin, txtBegin);
    range->addRow(lbEnd, txtEnd);
    // An end address emptied and left is the buffer's last address again, not an error at OK.
    connect(txtEnd, &QLineEdit::editingFinished, this, [this] {
        if (txtEnd->text().trimmed().isEmpty())
            txtEnd->setText(QString::fromStdString(AddressText(MaxAddress)));
    });

    auto* Btns = AcceptCancelButtons(*this, Text("确定(&O)"), "BtnOK");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GB1);
    layout->addWidget(GB2);
    layout->addWidget(Btns);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    UpdateFields();
    SetFormClassName(*this, QStringLiteral("TFrmFill"));
    TranslateFormTexts(*this);
    // The range box shows the valid range, which a translation of the form must not replace.
    GB2->setTitle(QString::fromStdString(RangeCaption(Texts.sRangeAddress, MaxAddress)));
}

void TFrmFill::UpdateFields() {
    // Only the constant modes take a value; random and sequence fills leave both fields disabled.
    txtbit1->setEnabled(rbbit[0]->isChecked());
    txtbit2->setEnabled(rbbit[1]->isChecked());
}

TFillDialogValues TFrmFill::Values() const {
    TFillDialogValues values;
    const TFillMode modes[] = {TFillMode::fmConstant8, TFillMode::fmConstant16, TFillMode::fmRandom,
                               TFillMode::fmSequence8, TFillMode::fmSequence16};
    // Index i of rbbit matches index i of modes and of the captions, so reordering one list means
    // reordering all three.
    for (int i = 0; i < 5; ++i)
        if (rbbit[i]->isChecked())
            values.Mode = modes[i];
    values.Bit1Text = txtbit1->text().toStdString();
    values.Bit2Text = txtbit2->text().toStdString();
    values.BeginText = txtBegin->text().toStdString();
    values.EndText = txtEnd->text().toStdString();
    return values;
}

void TFrmFill::SetValues(const TFillDialogValues& Values) {
    const TFillMode modes[] = {TFillMode::fmConstant8, TFillMode::fmConstant16, TFillMode::fmRandom,
                               TFillMode::fmSequence8, TFillMode::fmSequence16};
    for (int i = 0; i < 5; ++i)
        if (modes[i] == Values.Mode)
            rbbit[i]->setChecked(true);
    txtbit1->setText(QString::fromStdString(Values.Bit1Text));
    txtbit2->setText(QString::fromStdString(Values.Bit2Text));
    // A remembered range that no longer passes the check, for example an end beyond MaxAddress, is
    // dropped and the fields keep the whole-buffer defaults.
    if (CheckFillRange(Values.BeginText, Values.EndText, MaxAddress) == TFillRangeCheck::frOk) {
        txtBegin->setText(QString::fromStdString(Values.BeginText));
        txtEnd->setText(QString::fromStdString(Values.EndText));
    }
}

void TFrmFill::done(int Result) {
    // Only OK is checked; Cancel or the close button closes at once.
    if (Result == QDialog::Accepted) {
        const auto show = [this](const std::string& message) {
            TMessageBoxes::Show(this, QMessageBox::Critical, QString::fromStdString(Texts.Caption),
                                QString::fromStdString(message));
        };
        try {
            // A return inside the switch skips QDialog::done, which keeps the dialog open with the
            // user's input there to correct.
            switch (
                CheckFillRange(txtBegin->text().toStdString(), txtEnd->text().toStdString(), MaxAddress)) {
            case TFillRangeCheck::frEndRange:
                show(Texts.sEndRange);
                return;
            case TFillRangeCheck::frBeginRange:
                show(Texts.sBeginRange);
                return;
            case TFillRangeCheck::frOk:
                (void)MakeFillPlan(Values());
                break;
            }
        } catch (const EFillInputError& error) {
            show(error.what());
            return;
        }
    }
    QDialog::done(Result);
}
