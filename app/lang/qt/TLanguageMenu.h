#pragma once

#include <QPointer>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class TLangManager;

// The language menu: first the built-in texts' item ("中文 (Chinese)", tagged -1), so the way back
// is always there, then one radio item per language file, captioned with its "!LanguageName" and
// tagged (QAction::data) with its index. It also remembers the identifier of the language chosen, the
// value Config.ini receives at shut-down. The items live as long as this object (and the menu).
class TLanguageMenu {
public:
    TLanguageMenu(TLangManager& Manager, QMenu& Menu);
    ~TLanguageMenu();
    TLanguageMenu(const TLanguageMenu&) = delete;
    TLanguageMenu& operator=(const TLanguageMenu&) = delete;

    // Replaces the items with the built-in item and one per language of the manager's storage, in
    // order. The first language whose identifier is RememberedLanguageID is checked and made current
    // at once; when no file carries it, the built-in item is checked and the built-in texts stay.
    void Build(int RememberedLanguageID);
    // The handler of every item: checks it, switches to its language and remembers its identifier.
    void LanguageMenuClick(QAction* Sender);

    [[nodiscard]] int RememberedLanguageID() const { return FRememberedLanguageID; }
    // The language files' items, without the built-in one.
    [[nodiscard]] std::vector<QAction*> Items() const;
    [[nodiscard]] QAction* BuiltInItem() const { return FBuiltIn.data(); }

private:
    void Clear();

    TLangManager& FManager;
    QPointer<QMenu> FMenu;
    QPointer<QActionGroup> FGroup;
    QPointer<QAction> FBuiltIn;
    std::vector<QPointer<QAction>> FItems;
    int FRememberedLanguageID = 0;
};
