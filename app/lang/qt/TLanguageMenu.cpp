#include "TLanguageMenu.h"

#include "TLangManager.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

TLanguageMenu::TLanguageMenu(TLangManager& Manager, QMenu& Menu) : FManager(Manager), FMenu(&Menu) {}

TLanguageMenu::~TLanguageMenu() {
    Clear();
}

void TLanguageMenu::Clear() {
    for (const auto& item : FItems)
        delete item.data();
    FItems.clear();
    delete FGroup.data();
}

void TLanguageMenu::Build(int RememberedLanguageID) {
    Clear();
    FRememberedLanguageID = RememberedLanguageID;
    if (!FMenu)
        return;
    FGroup = new QActionGroup(FMenu);
    FGroup->setExclusive(true);
    const auto& languages = FManager.LanguageStorage().Languages();
    for (size_t i = 0; i < languages.size(); ++i) {
        auto* item = new QAction(QString::fromStdString(languages[i].LanguageName), FMenu);
        item->setCheckable(true);
        item->setData(static_cast<int>(i));
        FGroup->addAction(item);
        FMenu->addAction(item);
        QObject::connect(item, &QAction::triggered, item, [this, item] { LanguageMenuClick(item); });
        FItems.emplace_back(item);
    }
    const int remembered = FManager.LanguageStorage().IndexOfLanguageID(RememberedLanguageID);
    if (remembered >= 0) {
        FItems[static_cast<size_t>(remembered)]->setChecked(true);
        FManager.SetCurrentLanguageIndex(remembered);
    }
}

void TLanguageMenu::LanguageMenuClick(QAction* Sender) {
    const auto ours = std::find(FItems.begin(), FItems.end(), Sender);
    if (!Sender || ours == FItems.end())
        return;
    bool ok = false;
    const int index = Sender->data().toInt(&ok);
    if (!ok || index < 0 || static_cast<size_t>(index) >= FManager.LanguageStorage().Languages().size())
        return; // the folder was scanned again since the menu was built
    Sender->setChecked(true);
    FManager.SetCurrentLanguageIndex(index);
    FRememberedLanguageID = FManager.CurrentLanguageID();
}

std::vector<QAction*> TLanguageMenu::Items() const {
    std::vector<QAction*> items;
    for (const auto& item : FItems)
        if (item)
            items.push_back(item.data());
    return items;
}
