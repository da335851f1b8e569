// The question before closing tabs, a window or the application while programs work in their
// panes (TermMux/workspace/BusyPanes.h): it says how many programs end, and Cancel is the
// default. Nothing is asked with only waiting shells, nor with the setting
// "terminal.confirm_close" off in the user defaults given. Persistent terminals and tmux windows
// ask their own questions.
#pragma once

#include <QString>
#include <cstddef>

#include "TermMux/workspace/BusyPanes.h"
#include "app/window/LayoutPrompts.h"

class QWidget;

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry::CloseQuestion {

enum class Closing { tab, window, application };

// Whether the question is to be asked before closing these panes.
bool needed(const TermMux::PaneTally& panes, const OmbryDefaults::UserDefaults& settings);
// Whether the close may go ahead: at once when no question is needed, else the answer to the
// question asked over the parent.
bool confirm(const TermMux::PaneTally& panes, const OmbryDefaults::UserDefaults& settings,
             Closing closing, QWidget* parent, const LayoutPrompts::Question& ask);

// The question's texts: what closes, how many programs end, the button that goes ahead.
QString message(Closing closing);
QString informative(std::size_t busy);
QString confirmButton(Closing closing);

}  // namespace Ombry::CloseQuestion
