#include "TFormatSelDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

std::function<bool(TFormatSelDialog&)> TFormatSelDialog::TestAnswer;

TFormatSelDialog::TFormatSelDialog(QWidget* owner, const std::vector<THexClipFormat>& formats, int selected,
                                   bool hexText)
    : QDialog(owner), Formats_(formats), List_(new QListWidget(this)),
      HexCheck_(new QCheckBox(QStringLiteral("Hex text"), this)) {
    setWindowTitle(QStringLiteral("Select data format"));
    for (const THexClipFormat& format : Formats_)
        List_->addItem(QString::fromStdString(format.Name));
    HexCheck_->setChecked(hexText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(List_, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(List_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List_);
    layout->addWidget(HexCheck_);
    layout->addWidget(buttons);

    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        resize(area.width() / 4, area.height() / 4);
        const QRect around = owner != nullptr ? owner->window()->frameGeometry() : area;
        move(around.center() - rect().center());
    }
    SetSelectedIndex(selected >= 0 && selected < static_cast<int>(Formats_.size()) ? selected : 0);
    SelectionChanged();
}

int TFormatSelDialog::SelectedIndex() const {
    return List_->currentRow();
}

void TFormatSelDialog::SetSelectedIndex(int index) {
    List_->setCurrentRow(index);
}

bool TFormatSelDialog::HexText() const {
    return HexCheck_->isChecked();
}

void TFormatSelDialog::SetHexText(bool value) {
    HexCheck_->setChecked(value);
}

bool TFormatSelDialog::HexTextEnabled() const {
    return HexCheck_->isEnabled();
}

void TFormatSelDialog::SelectionChanged() {
    const int row = SelectedIndex();
    HexCheck_->setEnabled(row >= 0 && row < static_cast<int>(Formats_.size()) &&
                          Formats_[static_cast<size_t>(row)].IsPlainText());
}

bool TFormatSelDialog::Run() {
    if (TestAnswer)
        return TestAnswer(*this);
    return exec() == QDialog::Accepted;
}
