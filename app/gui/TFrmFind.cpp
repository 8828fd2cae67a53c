/*
 * Builds the find dialog and runs it modally for ShowFindDialog, which seeds it from the
 * remembered TFindState and hands the accepted values to AcceptFindDialog. The find button is
 * enabled only while the search text is not empty, and clicking it accepts the dialog, ending
 * exec. Switching hex mode on or off swaps the validator of the text field.
 */
#include "TFrmFind.h"

#include "BufferFill.h"
#include "FormTranslation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

} // namespace

TFrmFind::TFrmFind(QWidget* Parent, const TFindDialogValues& Values) : QDialog(Parent) {
    setObjectName("TFrmFind");
    setWindowTitle(Text("查找"));
    // Stays above other windows; ShowFindDialog places it with move before exec.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);

    auto* lbFind = new QLabel(Text("查找内容(&N):"), this);
    lbFind->setObjectName("lbFind");
    TxtFind = new QLineEdit(QString::fromStdString(Values.Text), this);
    TxtFind->setObjectName("TxtFind");
    // A search text longer than 256 characters cannot be entered.
    TxtFind->setMaxLength(256);
    lbFind->setBuddy(TxtFind);
    cbHex = new QCheckBox(Text("HEX格式(&H)"), this);
    cbHex->setObjectName("cbHex");
    cbHex->setChecked(Values.Hex);
    cbNoCase = new QCheckBox(Text("区分大小写(&C)"), this);
    cbNoCase->setObjectName("cbNoCase");
    // The box is set from MatchCase and read back into MatchCase, so checked means letter case
    // must match.
    cbNoCase->setChecked(Values.MatchCase);
    BtnFind = new QPushButton(Text("查找下一个(&F)"), this);
    BtnFind->setObjectName("BtnFind");
    BtnFind->setDefault(true);
    auto* BtnClose = new QPushButton(Text("取消(&C)"), this);
    BtnClose->setObjectName("BtnClose");
    connect(BtnFind, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(TxtFind, &QLineEdit::textChanged, this, &TFrmFind::TxtFindChange);
    connect(cbHex, &QCheckBox::toggled, this, &TFrmFind::cbHexClick);

    auto* row = new QHBoxLayout;
    row->addWidget(lbFind);
    row->addWidget(TxtFind);
    row->addWidget(BtnFind);
    auto* options = new QHBoxLayout;
    options->addWidget(cbHex);
    options->addWidget(cbNoCase);
    options->addStretch();
    options->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(options);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Both handlers run once so the validator and the button state match the starting values; a
    // remembered hex text that is not hex is emptied here.
    cbHexClick();
    TxtFindChange();
    SetFormClassName(*this, QStringLiteral("TFrmFind"));
    TranslateFormTexts(*this);
}

void TFrmFind::TxtFindChange() {
    BtnFind->setEnabled(!TxtFind->text().isEmpty());
}

// In hex mode only hex digits and blanks can be typed; a text that is not hex is emptied.
void TFrmFind::cbHexClick() {
    if (cbHex->isChecked()) {
        // Text typed in plain mode that the hex validator would refuse is cleared rather than
        // kept.
        if (!IsHexText(TxtFind->text().toStdString()))
            TxtFind->clear();
        TxtFind->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f ]*"), TxtFind));
    } else {
        // Plain text mode accepts any characters.
        TxtFind->setValidator(nullptr);
    }
}

TFindDialogValues TFrmFind::Values() const {
    TFindDialogValues values;
    values.Text = TxtFind->text().toStdString();
    values.Hex = cbHex->isChecked();
    values.MatchCase = cbNoCase->isChecked();
    return values;
}

bool ShowFindDialog(QWidget* Parent, TFindState& State, const QPoint& Position, bool SwapNibbles) {
    TFrmFind dialog(Parent, FindDialogValues(State));
    dialog.move(Position);
    // Cancel or the close button leaves State unchanged and returns false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return AcceptFindDialog(State, dialog.Values(), SwapNibbles);
}
