#include "TLogPanel.h"

#include "FormTranslation.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>

TLogPanel::TLogPanel(QWidget* Parent) : QDockWidget(Parent) {
    setObjectName("LogPanel");
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    View = new QPlainTextEdit(this);
    View->setObjectName("LogView");
    // What the log shows was written in the language of its moment; a change of language keeps it.
    SetComponentTag(*View, NoTranslateTag);
    View->setReadOnly(true);
    View->setLineWrapMode(QPlainTextEdit::NoWrap);
    View->setMaximumBlockCount(MaxLines);
    View->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setWidget(View);
}

void TLogPanel::AddLine(const QString& Line) {
    View->appendPlainText(Line);
    View->verticalScrollBar()->setValue(View->verticalScrollBar()->maximum());
}

QStringList TLogPanel::Lines() const {
    QString text = View->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
