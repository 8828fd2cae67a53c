/*
 * Builds and drives the language menu. Build clears the old items and creates an exclusive action
 * group. It adds the built-in item, tagged -1, and one checkable item per stored language, tagged
 * with its index. Each item's triggered signal calls LanguageMenuClick, which switches the
 * manager's language and records its identifier. The menu parents the group and items, and the
 * class tracks them with QPointer, so Clear deletes only those still alive.
 */
#include "TLanguageMenu.h"

#include "TLangManager.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

TLanguageMenu::TLanguageMenu(TLangManager& Manager, QMenu& Menu) : FManager(Manager), FMenu(&Menu) {}

TLanguageMenu::~TLanguageMenu() {
    Clear();
}

// QPointer::data is null for objects the menu has already destroyed, so deleting through it never
// deletes twice.
void TLanguageMenu::Clear() {
    for (const auto& item : FItems)
        delete item.data();
    FItems.clear();
    delete FBuiltIn.data();
    delete FGroup.data();
}

void TLanguageMenu::Build(int RememberedLanguageID) {
    Clear();
    // Stored even when the menu is gone, so RememberedLanguageID still returns what was asked for.
    FRememberedLanguageID = RememberedLanguageID;
    if (!FMenu)
        return;
    FGroup = new QActionGroup(FMenu);
    FGroup->setExclusive(true);
    auto addItem = [this](const QString& Caption, int Index) {
        auto* item = new QAction(Caption, FMenu);
        item->setCheckable(true);
        item->setData(Index);
        FGroup->addAction(item);
        FMenu->addAction(item);
        // The item is the connection's context, so the connection ends when the item is deleted.
        QObject::connect(item, &QAction::triggered, item, [this, item] { LanguageMenuClick(item); });
        return item;
    };
    FBuiltIn = addItem(QString::fromUtf8(TLangManager::BuiltInLanguageName), -1);
    const auto& languages = FManager.LanguageStorage().Languages();
    for (size_t i = 0; i < languages.size(); ++i)
        FItems.emplace_back(addItem(QString::fromStdString(languages[i].LanguageName), static_cast<int>(i)));
    // A negative result means no file carries the identifier. FItems was filled in the storage's
    // order, so the index also picks the item.
    const int remembered = FManager.LanguageStorage().IndexOfLanguageID(RememberedLanguageID);
    if (remembered >= 0) {
        FItems[static_cast<size_t>(remembered)]->setChecked(true);
        FManager.SetCurrentLanguageIndex(remembered);
    } else {
        FBuiltIn->setChecked(true);
    }
}

void TLanguageMenu::LanguageMenuClick(QAction* Sender) {
    // The built-in item switches to index -1, the built-in texts.
    if (Sender && Sender == FBuiltIn) {
        Sender->setChecked(true);
        FManager.SetCurrentLanguageIndex(-1);
        FRememberedLanguageID = TLangManager::BuiltInLanguageID;
        return;
    }
    // Actions that are not this menu's items are ignored.
    const auto ours = std::find(FItems.begin(), FItems.end(), Sender);
    if (!Sender || ours == FItems.end())
        return;
    bool ok = false;
    const int index = Sender->data().toInt(&ok);
    if (!ok || index < 0 || static_cast<size_t>(index) >= FManager.LanguageStorage().Languages().size())
        return; // the folder was scanned again since the menu was built
    Sender->setChecked(true);
    FManager.SetCurrentLanguageIndex(index);
    // The identifier is read back from the manager after the switch, so it is that of the language
    // actually made current.
    FRememberedLanguageID = FManager.CurrentLanguageID();
}

std::vector<QAction*> TLanguageMenu::Items() const {
    std::vector<QAction*> items;
    for (const auto& item : FItems)
        if (item)
            items.push_back(item.data());
    return items;
}
