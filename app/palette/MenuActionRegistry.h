// The main menu's commands as palette entries: a walk of the menu model that lists every item a
// user could choose (not hidden, with an action, not the palette's own item), each under an
// id made of its target and action (or the settings name of a key-binding action), and the item
// each id stands for, so that choosing an entry sends exactly what the menu item would send.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/config/ActionCatalog.h"
#include "app/menu/MenuModel.h"

namespace Ombry {

class TabGroupWindow;

class MenuActionRegistry final {
  public:
    OmbryLibrary::ActionCatalog catalog;

    // Forgets every handler and refills the catalogue from the menu, category "Ombry" at the top.
    void refill(const Menu& bar);
    // Appends the menu's entries; items of a submenu carry its title (or its item's title).
    void collect(const Menu& menu, const QString& category,
                 std::vector<OmbryLibrary::ActionDescriptor>& into);
    bool knows(const std::string& id) const { return handlers_.contains(id); }
    // Sends the recorded item's action through the dispatcher, which beeps when it is not valid
    // now; false when the id is unknown or the item did not run.
    bool perform(const std::string& id, TabGroupWindow* context) const;

    // "split.right" for the seven key-binding actions sent through the chain, else the target's
    // name (or "responder") and the action: "responder.copy:".
    static std::string idOf(const MenuItem& item);

  private:
    std::map<std::string, std::shared_ptr<MenuItem>> handlers_;
};

}  // namespace Ombry
