#pragma once

#include <QPointer>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class TLangManager;

// The language menu: one radio item per language file, captioned with its "!LanguageName" and
// tagged (QAction::data) with its index. It also remembers the identifier of the language chosen, the
// value Config.ini receives at shut-down. The items live as long as this object (and the menu).
class TLanguageMenu {
public:
    TLanguageMenu(TLangManager& Manager, QMenu& Menu);
    ~TLanguageMenu();
    TLanguageMenu(const TLanguageMenu&) = delete;
    TLanguageMenu& operator=(const TLanguageMenu&) = delete;

    // Replaces the items with one per language of the manager's storage, in order. The first language
    // whose identifier is RememberedLanguageID is checked and made current at once; when no file
    // carries it, nothing is checked and the built-in texts stay.
    void Build(int RememberedLanguageID);
    // The handler of every item: checks it, switches to its language and remembers its identifier.
    void LanguageMenuClick(QAction* Sender);

    [[nodiscard]] int RememberedLanguageID() const { return FRememberedLanguageID; }
    [[nodiscard]] std::vector<QAction*> Items() const;

private:
    void Clear();

    TLangManager& FManager;
    QPointer<QMenu> FMenu;
    QPointer<QActionGroup> FGroup;
    std::vector<QPointer<QAction>> FItems;
    int FRememberedLanguageID = 0;
};
