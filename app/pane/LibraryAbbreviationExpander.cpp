// The pane's typed-text hook over the command library's abbreviation expander.
#include "app/pane/LibraryAbbreviationExpander.h"

#include "OmbryLibrary/library/CommandStore.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/library/CommandStoreLoader.h"
#include "app/pane/PaneView.h"

namespace Ombry {

using Library = OmbryLibrary::AbbreviationExpander;

LibraryAbbreviationExpander::LibraryAbbreviationExpander(Lookup lookup, PastePath pastePath)
    : lookup_(std::move(lookup)), pastePath_(std::move(pastePath)) {}

// Every input goes to the same expander_, together with the lookup and paste path given at
// construction; no expansion means the typed text stands as it is.
std::optional<TypedExpansion> LibraryAbbreviationExpander::handle(const TypedInput& input) {
    const auto expansion = expander_.handle(libraryInput(input), lookup_, pastePath_);
    if (!expansion) return std::nullopt;
    return typedExpansion(*expansion);
}

Library::Input LibraryAbbreviationExpander::libraryInput(const TypedInput& input) {
    switch (input.kind) {
        case TypedInput::Kind::text:
            return Library::Input::text(input.text);
        case TypedInput::Kind::promptReady:
            return Library::Input::promptReady();
        case TypedInput::Kind::backspace:
            return Library::Input::backspace();
        case TypedInput::Kind::other:
            break;
    }
    // Reached by the kind "other" and by any value outside the enum, so an unknown input is still
    // passed on.
    return Library::Input::other();
}

std::optional<TypedExpansion> LibraryAbbreviationExpander::typedExpansion(
    const Library::Expansion& expansion) {
    // Checked before the cast to an unsigned type, where -1 would turn into the largest possible
    // erase count.
    if (expansion.erase < 0) return std::nullopt;
    return TypedExpansion{static_cast<std::size_t>(expansion.erase), expansion.insert};
}

void LibraryAbbreviationExpander::install(PaneView& pane,
                                          std::shared_ptr<const CommandStoreLoader> loader) {
    auto lookup = [loader =
                       std::move(loader)](std::string_view word) -> std::optional<std::string> {
        // The store is fetched anew for each word, so one that finishes loading after install is
        // picked up without setting the expander again.
        const auto store = loader->store();
        if (!store) return std::nullopt;
        return Library::storeLookup(*store)(word);
    };
    // The expander lives in the pane, so the pane outlives every call.
    auto pastePath = [&pane](std::string_view text) {
        // The session is looked up at each call rather than captured. A pane without one answers
        // false, which makes the expansion a miss.
        const auto* terminal = pane.surfaceSession();
        return terminal && terminal->canInsertCommand(text);
    };
    pane.setExpander(
        std::make_shared<LibraryAbbreviationExpander>(std::move(lookup), std::move(pastePath)));
}

}  // namespace Ombry
