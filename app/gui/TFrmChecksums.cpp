#include "TFrmChecksums.h"

#include "TBufferToolTexts.h"
#include "THexEditorCore.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QString Q(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace

TFrmChecksums::TFrmChecksums(QWidget* Parent, const THexEditorCore& Core, uint64_t Begin, uint64_t End,
                             const QString& What, const TBufferToolTexts& Texts, const QFont& Font)
    : QDialog(Parent), Core(Core), Texts(Texts), Begin(Begin), End(End), Position(Begin), Range(What) {
    setObjectName("TFrmChecksums");
    setWindowTitle(Q(Texts.sChecksumsCaption));
    auto* what = new QLabel(What, this);
    Progress = new QProgressBar(this);
    Progress->setObjectName("ChecksumProgress");
    Progress->setRange(0, 100);
    Text = new QPlainTextEdit(this);
    Text->setObjectName("ChecksumText");
    Text->setReadOnly(true);
    Text->setFont(Font);
    // "sha256 " and 64 digits on one line.
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setMinimumSize(QFontMetrics(Font).horizontalAdvance(QString(80, 'W')), 90);
    auto* buttons = new QDialogButtonBox(this);
    BtnCopy = buttons->addButton(Q(Texts.sCopy), QDialogButtonBox::ActionRole);
    BtnCopy->setObjectName("BtnCopy");
    BtnCopy->setEnabled(false);
    BtnStop = buttons->addButton(Q(Texts.sChecksumsStop), QDialogButtonBox::ActionRole);
    BtnStop->setObjectName("BtnStop");
    buttons->addButton(Q(Texts.sCloseButton), QDialogButtonBox::RejectRole)->setObjectName("BtnClose");
    connect(BtnCopy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(Range + "\n" + Text->toPlainText() + "\n"); });
    connect(BtnStop, &QPushButton::clicked, this, &TFrmChecksums::Stop);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(Progress);
    layout->addWidget(Text);
    layout->addWidget(buttons);
    Worker.setMaxThreadCount(1);
    NextPiece();
}

TFrmChecksums::~TFrmChecksums() {
    StopAsked = true;
    Worker.waitForDone();
}

void TFrmChecksums::Stop() {
    StopAsked = true;
}

// Hands the worker the next piece, or ends. A buffer that has become shorter than the range (it cannot
// change while the dialog is modal, but nothing here relies on that) ends the sums unfinished.
void TFrmChecksums::NextPiece() {
    if (Position == End) {
        Finish();
        return;
    }
    if (StopAsked || static_cast<uint64_t>(Core.DataLength()) < End) {
        ShowStopped();
        return;
    }
    const uint64_t count = std::min(PieceBytes, End - Position);
    auto piece =
        std::make_shared<std::vector<uint8_t>>(Core.Data() + Position, Core.Data() + Position + count);
    Worker.start([this, piece] {
        Sums.Add(piece->data(), piece->size());
        QMetaObject::invokeMethod(
            this,
            [this, count = piece->size()] {
                Position += count;
                Progress->setValue(static_cast<int>((Position - Begin) * 100 / (End - Begin)));
                NextPiece();
            },
            Qt::QueuedConnection);
    });
}

void TFrmChecksums::Finish() {
    Busy = false;
    Progress->setValue(100);
    Text->setPlainText(Q(ChecksumLines(Sums.Sums())).trimmed());
    BtnCopy->setEnabled(true);
    BtnStop->setEnabled(false);
}

void TFrmChecksums::ShowStopped() {
    Busy = false;
    Text->setPlainText(Q(Texts.sChecksumsStopped));
    BtnStop->setEnabled(false);
}
