#pragma once

#include "THexClipFormats.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QListWidget;

// Asks which of several offered formats a paste or drop takes, and whether text is read as hex digits.
// A quarter of the screen, centred on its owner; the "Hex text" box is enabled only while a plain text
// format is selected.
class TFormatSelDialog : public QDialog {
    Q_OBJECT

public:
    TFormatSelDialog(QWidget* owner, const std::vector<THexClipFormat>& formats, int selected, bool hexText);

    [[nodiscard]] int SelectedIndex() const;
    void SetSelectedIndex(int index);
    [[nodiscard]] bool HexText() const;
    void SetHexText(bool value);
    [[nodiscard]] bool HexTextEnabled() const;
    [[nodiscard]] QListWidget& FormatList() const { return *List_; }

    // Shows the dialog modally; true for OK. With TestAnswer set, the hook answers instead (it may change
    // the selection and the check box) and nothing is shown.
    bool Run();

    // For tests: answers every Run; the dialog is fully set up when it is called.
    static std::function<bool(TFormatSelDialog& dialog)> TestAnswer;

private:
    void SelectionChanged();

    std::vector<THexClipFormat> Formats_;
    QListWidget* List_;
    QCheckBox* HexCheck_;
};
