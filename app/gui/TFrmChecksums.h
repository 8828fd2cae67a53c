#pragma once

#include "BufferChecksums.h"

#include <QDialog>
#include <QThreadPool>

#include <cstdint>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class THexEditorCore;
struct TBufferToolTexts;

// The Checksums dialog: CRC-32, SHA-256 and the 16-bit sum of the buffer or the selection, with a
// button that copies them. Summing 256 MiB takes seconds, so a worker thread sums the range a piece at
// a time while the dialog stays responsive: a bar shows how far it is and Stop ends it. Each piece is
// copied out of the buffer on the GUI thread, so the worker never reads the buffer itself.
class TFrmChecksums : public QDialog {
    Q_OBJECT

public:
    // The range [Begin, End) of Core's data, described by What; Font is the editor's, for the hex
    // digits.
    TFrmChecksums(QWidget* Parent, const THexEditorCore& Core, uint64_t Begin, uint64_t End,
                  const QString& Range, const TBufferToolTexts& Texts, const QFont& Font);
    ~TFrmChecksums() override;
    TFrmChecksums(const TFrmChecksums&) = delete;
    TFrmChecksums& operator=(const TFrmChecksums&) = delete;

    // The bytes handed to the worker at once.
    static constexpr uint64_t PieceBytes = 4u << 20;

    void Stop();
    [[nodiscard]] bool Running() const { return Busy; }

private:
    void NextPiece();
    void Finish();
    void ShowStopped();

    const THexEditorCore& Core;
    const TBufferToolTexts& Texts;
    const uint64_t Begin;
    const uint64_t End;
    uint64_t Position;
    const QString Range;
    bool Busy = true;
    bool StopAsked = false;
    TChecksumAccumulator Sums;
    QProgressBar* Progress;
    QPlainTextEdit* Text;
    QPushButton* BtnCopy;
    QPushButton* BtnStop;
    // One piece at a time; waited for before the dialog goes.
    QThreadPool Worker;
};
