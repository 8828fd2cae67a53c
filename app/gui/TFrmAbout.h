#pragma once

#include "ProgramVersion.h"
#include "TMainTexts.h"

#include <QDialog>

// The about box: the program's icon, title, version and credits.
class TFrmAbout : public QDialog {
    Q_OBJECT

public:
    TFrmAbout(QWidget* Parent, const TMainTexts& Texts);

    static constexpr const char* Version = ProgramVersion;
};
