#pragma once

#include <cstdint>
#include <functional>

class QPainter;
class QRect;
class QString;
class TCustomHexEditor;

// Caret shapes: the whole cell, a bar on the left, a bar at the bottom, or chosen from the mode
// (bottom in a read-only view, left in insert mode, full in overwrite mode).
enum class THexCaretKind : uint8_t { ckFull, ckLeft, ckBottom, ckAuto };

// Owner drawing of a data, ruler or gutter cell. Called with the colours already set on the painter (pen:
// text colour, brush: cell colour, background: text background). `text` holds what would be drawn and
// may be changed; clearing `defaultDraw` suppresses the default drawing.
using THexDrawCellEvent = std::function<void(TCustomHexEditor& sender, QPainter& canvas, int col, int row,
                                             QString& text, const QRect& rect, bool& defaultDraw)>;

using THexWidgetNotifyEvent = std::function<void(TCustomHexEditor& sender)>;
