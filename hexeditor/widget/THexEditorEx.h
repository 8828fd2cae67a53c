#pragma once

#include "TCustomHexEditor.h"
#include "THexEditorCoreEx.h"
#include "THexPrintOptions.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class THexClipboard;
class THexDragDrop;
class THexEditorEx;

// Asked for every listed setting name; clearing isPublic leaves the setting out of the settings text.
using THexQueryPublicPropertyEvent =
    std::function<void(THexEditorEx& sender, const std::string& propertyName, bool& isPublic)>;

// The editor the program uses: over the model whose bulk writes mark the data modified and which
// writes files with a backup; adds the clipboard, drag-and-drop, the print settings and the settings
// as text.
class THexEditorEx : public TCustomHexEditor {
    Q_OBJECT

public:
    explicit THexEditorEx(QWidget* parent = nullptr);
    ~THexEditorEx() override;

    [[nodiscard]] THexEditorCoreEx& Core() {
        return static_cast<THexEditorCoreEx&>(TCustomHexEditor::Core());
    }
    [[nodiscard]] const THexEditorCoreEx& Core() const {
        return static_cast<const THexEditorCoreEx&>(TCustomHexEditor::Core());
    }

    // --- Clipboard ---
    // Places the selection on the clipboard (the editor's own format, text or hex text as
    // Core().ClipboardAsHexText() says, registry hex data and the plain bytes); false without a selection.
    bool CopySelection() override;
    // Copies, then deletes the selection ("Cut to clipboard"); not in a read-only view or with a fixed
    // length.
    bool CutSelection() override;
    // Not in a read-only view; the clipboard offers an accepted format (with a fixed length: bytes).
    [[nodiscard]] bool PasteAvailable() const override;
    // Inserts the clipboard's data, or overwrites with a fixed length; false when nothing was pasted
    // (nothing available, data without bytes, the format dialog cancelled).
    bool PasteFromClipboard() override;
    [[nodiscard]] THexClipboard& Clipboard() const { return *Clipboard_; }
    // Accept formats of other programs (text, pictures, ...) besides the editor's own and file lists.
    [[nodiscard]] bool SupportsOtherClipFormats() const { return SupportsOtherClipFormats_; }
    void SetSupportsOtherClipFormats(bool value) { SupportsOtherClipFormats_ = value; }
    // When the editor goes while its data is still on the clipboard: keep it there (true) or clear it.
    [[nodiscard]] bool FlushClipboardAtShutDown() const { return FlushClipboardAtShutDown_; }
    void SetFlushClipboardAtShutDown(bool value) { FlushClipboardAtShutDown_ = value; }

    // --- Drag and drop ---
    // Dragging the selection out and dropping data in.
    [[nodiscard]] bool OleDragDrop() const { return OleDragDrop_; }
    void SetOleDragDrop(bool value);
    [[nodiscard]] THexDragDrop& DragDrop() const { return *DragDrop_; }

    // --- Print settings (held and exchanged; nothing is printed) ---
    [[nodiscard]] const THexPrintOptions& PrintOptions() const { return PrintOptions_; }
    void SetPrintOptions(const THexPrintOptions& options) { PrintOptions_ = options; }
    [[nodiscard]] const QFont& PrintFont() const { return PrintFont_; }
    // Also switches UseEditorFontForPrinting off.
    void SetPrintFont(const QFont& font);
    [[nodiscard]] const QColor& PrintFontColor() const { return PrintFontColor_; }
    void SetPrintFontColor(const QColor& color) { PrintFontColor_ = color; }
    [[nodiscard]] bool UseEditorFontForPrinting() const { return UseEditorFontForPrinting_; }
    void SetUseEditorFontForPrinting(bool value) { UseEditorFontForPrinting_ = value; }
    // Character-set numbers of the two fonts: kept so that settings written elsewhere come back
    // unchanged; the fonts themselves cover every script.
    [[nodiscard]] int FontCharset() const { return FontCharset_; }
    void SetFontCharset(int value);
    [[nodiscard]] int PrintFontCharset() const { return PrintFontCharset_; }
    void SetPrintFontCharset(int value);

    // --- Settings as text ---
    // The name is on the list of public settings (any case) and OnQueryPublicProperty leaves it public.
    [[nodiscard]] bool IsPublicSetting(std::string_view name);
    // One line "name=value" per public setting, in the list's order.
    [[nodiscard]] std::string SettingsAsText();
    // Applies every "name=value" line whose name is public, in order, painting once at the end. A value
    // a setting refuses, or a public name no setting has, raises EHexEditor; the lines before it stay.
    void SettingsFromText(std::string_view text);
    // Above 0 while settings are being applied: the editor does not paint.
    [[nodiscard]] int PaintHold() const { return PaintHold_; }
    THexQueryPublicPropertyEvent OnQueryPublicProperty;

protected:
    bool StartSelectionDrag(const QPoint& pressPoint) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void HoldPaint();
    void ReleasePaint();

    std::unique_ptr<THexClipboard> Clipboard_;
    std::unique_ptr<THexDragDrop> DragDrop_;
    bool SupportsOtherClipFormats_ = true;
    bool FlushClipboardAtShutDown_ = false;
    bool OleDragDrop_ = false;
    THexPrintOptions PrintOptions_;
    QFont PrintFont_;
    QColor PrintFontColor_;
    bool UseEditorFontForPrinting_ = true;
    int FontCharset_ = 1;
    int PrintFontCharset_ = 1;
    int PaintHold_ = 0;
};
