/*
 * Carries out a user action in a pane and reports refusals there. perform() resolves the action's
 * text against the environment, then either inserts it at the prompt or parses it as a URL. The
 * question and the beep go through replaceable callbacks, while reload() separately fetches the
 * actions document.
 */
#include "app/pane/UserActions.h"

#include <QMessageBox>

#include "app/pane/PaneView.h"
#include "app/settings/UserFileOpener.h"

namespace Ombry {

bool UserActions::askToOpen(PaneView& pane, const QUrl& url) {
    // exec() blocks until the user answers; Escape counts as Cancel and gives false.
    QMessageBox box(QMessageBox::Question, QObject::tr("Open this link?"),
                    QObject::tr("Open this link?"), QMessageBox::Open | QMessageBox::Cancel, &pane);
    box.setInformativeText(url.toString());
    return box.exec() == QMessageBox::Open;
}

void UserActions::paneBeep(PaneView& pane) {
    pane.beep();
}

OmbryLibrary::UserActionsDocument UserActions::reload(OmbryLibrary::UserActionsFile* file,
                                                      PaneView& pane) {
    if (!file) return {};
    auto reloaded = file->reloadIfChanged();
    if (reloaded.warning) pane.showToast(QString::fromStdString(*reloaded.warning));
    return std::move(reloaded.document);
}

QString UserActions::notAvailableToast(const std::string& title) {
    return QString::fromUtf8("“") + QString::fromStdString(title) +
           QString::fromUtf8("” is not available here");
}

void UserActions::perform(const OmbryLibrary::UserAction& action,
                          const OmbryLibrary::ActionEnvironment& environment,
                          PaneView& pane) const {
    // Unavailable actions and those whose text can't be resolved both end up empty and share one
    // refusal.
    const auto text =
        action.isAvailable(environment) ? action.resolvedText(environment) : std::nullopt;
    if (!text) {
        beep(pane);
        pane.showToast(notAvailableToast(action.title));
        return;
    }
    if (action.kind == OmbryLibrary::UserAction::Kind::insert) {
        pane.insertCommandAtPrompt(*text);
        return;
    }
    const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    // Text without a scheme, such as example.com, stops here with a beep and no toast.
    if (!url.isValid() || url.scheme().isEmpty()) {
        beep(pane);
        return;
    }
    const QString scheme = url.scheme().toLower();
    const bool direct = std::any_of(directSchemes.begin(), directSchemes.end(),
                                    [&](const char* each) { return scheme == each; });
    // Declining the question ends quietly, without a beep.
    if (!direct && !confirmOpening(pane, url)) return;
    if (!UserFileOpener::openURL(url)) beep(pane);
}

}  // namespace Ombry
