#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QObject;

// One translatable text of an object: the property path that follows the object's key
// ("Caption", "Hint", "Items.Text", "Columns.Item0.Title.Caption"), its present text and how to set it.
struct TTranslatableText {
    std::string Name;
    QString Value;
    std::function<void(const QString&)> Set;
};

// Which text of which widget class answers to which property name of a language file. The built-in
// rules, all in one place:
//   window itself          Caption = window title
//   any widget             Hint = tool tip
//   QAction                Caption = text, Hint = tool tip and status tip
//   QAbstractButton        Caption = text (a tool button showing an action keeps the action's texts)
//   QLabel                 Caption = text
//   QGroupBox              Caption = title
//   QMenu                  Caption = title
//   QToolBar               Caption = window title
//   QLineEdit              Text = text
//   QComboBox, QListWidget Items.Text = all entries, one per line
//   QPlainTextEdit,
//   QTextEdit              Lines.Text = the plain text
//   QTableWidget,
//   QTableView             Columns.Item<n>.Title.Caption = title of column n
//   page of a QTabWidget   Caption = its tab's text
// More rules can be added (for widgets of the program's own).
class TTranslatableProperties {
public:
    using TLister = std::function<void(QObject& Object, bool IsForm, std::vector<TTranslatableText>& Texts)>;

    [[nodiscard]] static TTranslatableProperties& Instance();

    void Register(TLister Lister);
    // The translatable texts of Object; IsForm when it is the window being translated.
    [[nodiscard]] std::vector<TTranslatableText> TextsOf(QObject& Object, bool IsForm) const;

private:
    TTranslatableProperties();

    std::vector<TLister> FListers;
};
