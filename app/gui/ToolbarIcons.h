#pragma once

#include <QIcon>

// The toolbar's pictures, drawn by the program itself; Name is the button's name ("BtnRead").
[[nodiscard]] QIcon ToolbarIcon(const char* Name);
// The program's icon: a chip.
[[nodiscard]] QIcon ApplicationIcon();
