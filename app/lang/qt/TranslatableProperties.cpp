/*
 * Maps widgets and actions to the texts a language file can set. Each text is a property name, its
 * present text and a setter closure that captures the object. ListTexts is the built-in lister and
 * is registered first by the singleton's constructor. TextsOf runs every lister in registration
 * order into one vector, so registered listers add to the built-in rules and do not replace them.
 * Helpers turn combo and list entries into newline-joined text and back, and turn table columns
 * into indexed names.
 */
#include "TranslatableProperties.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// The lines of an Items.Text value: split at CR LF, LF or CR; a break at the very end adds no line.
QStringList LinesOf(const QString& Text) {
    QString normalized = Text;
    // CR LF must become LF before lone CRs are replaced, or each CR LF would count as two breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    // Example: "a\r\nb\rc\n" splits into a, b, c and an empty part, which is dropped. Only one
    // trailing empty line goes, and empty text yields no lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Tool tips Qt makes up from an action's text are not texts of the window.
QString ExplicitToolTip(const QAction& Action) {
    // Example: text "&Open..." becomes "Open", and a tool tip equal to that is reported as empty.
    QString automatic = Action.text();
    automatic.remove(QLatin1Char('&'));
    if (automatic.endsWith(QLatin1String("...")))
        automatic.chop(3);
    return Action.toolTip() == automatic ? QString() : Action.toolTip();
}

template <typename T>
T* As(QObject& Object) {
    // Null when Object is not a T or a subclass of it.
    return qobject_cast<T*>(&Object);
}

// Entries of a combo box or list widget. The same number of lines renames the entries in place
// (keeping their data, check marks and the current entry); another number replaces them all. Either
// way no change signal is sent: the entries are renamed, nothing was chosen.
void ReplaceItems(QComboBox& Combo, const QString& Text) {
    const QStringList lines = LinesOf(Text);
    // Signals stay blocked until return on both paths.
    const QSignalBlocker blocker(&Combo);
    if (lines.size() == Combo.count()) {
        for (int i = 0; i < lines.size(); ++i)
            Combo.setItemText(i, lines[i]);
        return;
    }
    const int current = Combo.currentIndex();
    Combo.clear();
    Combo.addItems(lines);
    // The old current entry is kept while it still exists. Otherwise nothing is current; for
    // example, current 4 with 3 new lines gives -1.
    Combo.setCurrentIndex(current < lines.size() ? current : -1);
}

void ReplaceItems(QListWidget& List, const QString& Text) {
    const QStringList lines = LinesOf(Text);
    const QSignalBlocker blocker(&List);
    if (lines.size() == List.count()) {
        for (int i = 0; i < lines.size(); ++i)
            List.item(i)->setText(lines[i]);
        return;
    }
    // New entries look like the old ones: checkable when those were.
    const int current = List.currentRow();
    // Flags and checkability are taken from the first entry only.
    const Qt::ItemFlags flags = List.count() > 0 ? List.item(0)->flags() : Qt::ItemFlags();
    const bool checkable = List.count() > 0 && List.item(0)->data(Qt::CheckStateRole).isValid();
    List.clear();
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, &List);
        // Default flags mean the list was empty, so new entries keep Qt's defaults.
        if (flags != Qt::ItemFlags())
            item->setFlags(flags);
        if (checkable)
            item->setCheckState(Qt::Unchecked);
    }
    List.setCurrentRow(current < lines.size() ? current : -1);
}

QString ItemsText(const QComboBox& Combo) {
    QStringList lines;
    for (int i = 0; i < Combo.count(); ++i)
        lines << Combo.itemText(i);
    // Joined with LF alone, so an unchanged value read back through LinesOf gives the same count
    // and renames in place.
    return lines.join(QLatin1Char('\n'));
}

QString ItemsText(const QListWidget& List) {
    QStringList lines;
    for (int i = 0; i < List.count(); ++i)
        lines << List.item(i)->text();
    return lines.join(QLatin1Char('\n'));
}

std::string ColumnTitle(int Column) {
    // Column 2 gives "Columns.Item2.Title.Caption".
    return "Columns.Item" + std::to_string(Column) + ".Title.Caption";
}

void ListColumns(QTableView& Table, std::vector<TTranslatableText>& Texts) {
    if (auto* widget = qobject_cast<QTableWidget*>(&Table)) {
        for (int c = 0; c < widget->columnCount(); ++c) {
            const QTableWidgetItem* item = widget->horizontalHeaderItem(c);
            Texts.push_back({ColumnTitle(c), item ? item->text() : QString(), [widget, c](const QString& v) {
                                 // The header item is looked up when the text is set, and created
                                 // if the column has none then.
                                 if (QTableWidgetItem* header = widget->horizontalHeaderItem(c))
                                     header->setText(v);
                                 else
                                     widget->setHorizontalHeaderItem(c, new QTableWidgetItem(v));
                             }});
        }
        return;
    }
    // Other views go through their model's header data, and a view without a model lists nothing.
    QAbstractItemModel* model = Table.model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c)
        Texts.push_back({ColumnTitle(c), model->headerData(c, Qt::Horizontal).toString(),
                         [model, c](const QString& v) { model->setHeaderData(c, Qt::Horizontal, v); }});
}

void ListTexts(QObject& Object, bool IsForm, std::vector<TTranslatableText>& Texts) {
    auto add = [&](const char* Name, const QString& Value, std::function<void(const QString&)> Set) {
        Texts.push_back({Name, Value, std::move(Set)});
    };
    if (auto* action = As<QAction>(Object)) {
        // Hint sets both the tool tip and the status tip, while listing reads the tool tip alone.
        add("Caption", action->text(), [action](const QString& v) { action->setText(v); });
        add("Hint", ExplicitToolTip(*action), [action](const QString& v) {
            action->setToolTip(v);
            action->setStatusTip(v);
        });
        return;
    }
    auto* widget = As<QWidget>(Object);
    if (!widget)
        return;
    // Only the translated window itself lists its title, since every widget has a window title
    // property.
    if (IsForm)
        add("Caption", widget->windowTitle(), [widget](const QString& v) { widget->setWindowTitle(v); });

    auto* toolButton = As<QToolButton>(Object);
    const QAction* action = toolButton ? toolButton->defaultAction() : nullptr;
    if (auto* button = As<QAbstractButton>(Object)) {
        // A tool button showing an action lists its own caption only when its text differs from
        // the action's icon text; the action lists its texts itself.
        if (!action || button->text() != action->iconText())
            add("Caption", button->text(), [button](const QString& v) { button->setText(v); });
    } else if (auto* label = As<QLabel>(Object)) {
        add("Caption", label->text(), [label](const QString& v) { label->setText(v); });
    } else if (auto* group = As<QGroupBox>(Object)) {
        add("Caption", group->title(), [group](const QString& v) { group->setTitle(v); });
    } else if (auto* menu = As<QMenu>(Object)) {
        add("Caption", menu->title(), [menu](const QString& v) { menu->setTitle(v); });
    } else if (auto* toolBar = As<QToolBar>(Object)) {
        add("Caption", toolBar->windowTitle(), [toolBar](const QString& v) { toolBar->setWindowTitle(v); });
    } else if (auto* edit = As<QLineEdit>(Object)) {
        add("Text", edit->text(), [edit](const QString& v) { edit->setText(v); });
    } else if (auto* combo = As<QComboBox>(Object)) {
        add("Items.Text", ItemsText(*combo), [combo](const QString& v) { ReplaceItems(*combo, v); });
    } else if (auto* list = As<QListWidget>(Object)) {
        add("Items.Text", ItemsText(*list), [list](const QString& v) { ReplaceItems(*list, v); });
    } else if (auto* plain = As<QPlainTextEdit>(Object)) {
        add("Lines.Text", plain->toPlainText(), [plain](const QString& v) { plain->setPlainText(v); });
    } else if (auto* rich = As<QTextEdit>(Object)) {
        add("Lines.Text", rich->toPlainText(), [rich](const QString& v) { rich->setPlainText(v); });
    } else if (auto* table = As<QTableView>(Object)) {
        ListColumns(*table, Texts);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget()); stack && !IsForm) {
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            add("Caption", tabs->tabText(tabs->indexOf(widget)), [tabs, widget](const QString& v) {
                // The tab index is looked up again when setting, since pages can move or be
                // removed after listing.
                if (const int index = tabs->indexOf(widget); index >= 0)
                    tabs->setTabText(index, v);
            });
        }
    }

    // A tool button whose tool tip equals its action's leaves that Hint to the action; every other
    // widget lists its tool tip.
    if (!action || widget->toolTip() != action->toolTip())
        add("Hint", widget->toolTip(), [widget](const QString& v) { widget->setToolTip(v); });
}

} // namespace

TTranslatableProperties::TTranslatableProperties() {
    // The built-in rules come first, so registered listers append after them.
    FListers.push_back(ListTexts);
}

TTranslatableProperties& TTranslatableProperties::Instance() {
    static TTranslatableProperties properties;
    return properties;
}

void TTranslatableProperties::Register(TLister Lister) {
    FListers.push_back(std::move(Lister));
}

std::vector<TTranslatableText> TTranslatableProperties::TextsOf(QObject& Object, bool IsForm) const {
    std::vector<TTranslatableText> texts;
    // Each lister appends to the same vector, so names may repeat when two listers cover one
    // class.
    for (const auto& lister : FListers)
        lister(Object, IsForm, texts);
    return texts;
}
