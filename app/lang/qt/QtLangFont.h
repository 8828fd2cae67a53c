#pragma once

#include "TLangFont.h"

class QFont;
class QWidget;

// Gives Widget the font of a language file: Base (the parent's font, or for a window its own) with
// the attributes the file sets; a colour sets the widget's text colours.
void ApplyLangFont(QWidget& Widget, const TLangFont& Font, const QFont& Base);
