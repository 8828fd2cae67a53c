#include "THexEditorEx.h"

THexEditorEx::THexEditorEx(QWidget* parent)
    : TCustomHexEditor(std::make_unique<THexEditorCoreEx>(), parent) {}
