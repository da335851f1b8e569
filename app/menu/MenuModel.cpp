// The menu model's small operations.
#include "app/menu/MenuModel.h"

#include <QCoreApplication>

namespace Ombry {

std::shared_ptr<MenuItem> Menu::add(MenuItem item) {
    items.push_back(std::make_shared<MenuItem>(std::move(item)));
    return items.back();
}

void Menu::addSeparator() {
    MenuItem separator;
    separator.separator = true;
    items.push_back(std::make_shared<MenuItem>(std::move(separator)));
}

std::shared_ptr<MenuItem> Menu::findAction(const std::string& action) const {
    for (const auto& item : allItems(*this))
        if (item->action == action) return item;
    return nullptr;
}

QString localizedTitle(const char* table, const char* english) {
    return QCoreApplication::translate(table, english);
}

namespace {
void collect(const Menu& menu, std::vector<std::shared_ptr<MenuItem>>& out) {
    for (const auto& item : menu.items) {
        if (item->separator) continue;
        out.push_back(item);
        if (item->submenu) collect(*item->submenu, out);
    }
}
}  // namespace

std::vector<std::shared_ptr<MenuItem>> allItems(const Menu& menu) {
    std::vector<std::shared_ptr<MenuItem>> out;
    collect(menu, out);
    return out;
}

QList<QKeySequence> itemKeySequences(const MenuItem& item) {
    QList<QKeySequence> keys = linuxKeySequences(item.keyEquivalent);
    keys.append(linuxSecondKeys(item.action));
    return keys;
}

}  // namespace Ombry
