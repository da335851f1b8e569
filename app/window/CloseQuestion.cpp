/*
 * Decides whether a close needs the user's consent and words the question. confirm() is the way
 * in: it asks needed() first and calls the given ask function only when that is true, so the
 * question's look and its answer are the caller's.
 */
#include "app/window/CloseQuestion.h"

#include <QCoreApplication>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry::CloseQuestion {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("CloseQuestion", text);
}

// A setting that is not stored counts as on, so the question is asked until it is turned off.
bool askingIsOn(const OmbryDefaults::UserDefaults& settings) {
    const auto key = OmbryLibrary::ConfigurationKey(OmbryLibrary::ConfigurationKey::confirmClose);
    return settings.boolean(std::string(key.defaultsKey())).value_or(true);
}

}  // namespace

bool needed(const TermMux::PaneTally& panes, const OmbryDefaults::UserDefaults& settings) {
    return panes.busy > 0 && askingIsOn(settings);
}

bool confirm(const TermMux::PaneTally& panes, const OmbryDefaults::UserDefaults& settings,
             Closing closing, QWidget* parent, const LayoutPrompts::Question& ask) {
    if (!needed(panes, settings)) return true;
    return ask(parent, message(closing), informative(panes.busy), confirmButton(closing));
}

QString message(Closing closing) {
    switch (closing) {
        case Closing::tab:
            return tr("Close this tab?");
        case Closing::window:
            return tr("Close this window?");
        case Closing::application:
            return tr("Quit Ombry?");
    }
    return {};
}

// One program has a sentence of its own; the other covers two or more, since confirm() gets here
// only with busy above 0.
QString informative(std::size_t busy) {
    if (busy == 1) return tr("A program is still running and will end.");
    return tr("%1 programs are still running and will end.").arg(busy);
}

QString confirmButton(Closing closing) {
    return closing == Closing::application ? tr("Quit") : tr("Close");
}

}  // namespace Ombry::CloseQuestion
