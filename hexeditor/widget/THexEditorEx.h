#pragma once

#include "TCustomHexEditor.h"
#include "THexEditorCoreEx.h"

// The editor the program uses: over the model whose bulk writes mark the data modified and which
// writes files with a backup.
class THexEditorEx : public TCustomHexEditor {
    Q_OBJECT

public:
    explicit THexEditorEx(QWidget* parent = nullptr);

    [[nodiscard]] THexEditorCoreEx& Core() {
        return static_cast<THexEditorCoreEx&>(TCustomHexEditor::Core());
    }
    [[nodiscard]] const THexEditorCoreEx& Core() const {
        return static_cast<const THexEditorCoreEx&>(TCustomHexEditor::Core());
    }
};
