// A pane's abbreviation expander: the pane's typed-text hook answered by the command library's
// expander, with the saved commands of the application's store and the pane's own paste path
// (an expansion the pane could not insert literally is a miss).
#pragma once

#include <memory>

#include "OmbryLibrary/library/AbbreviationExpander.h"
#include "app/pane/TypedTextExpander.h"

namespace Ombry {

class CommandStoreLoader;
class PaneView;

class LibraryAbbreviationExpander final : public TypedTextExpander {
  public:
    using Lookup = OmbryLibrary::AbbreviationExpander::Lookup;
    using PastePath = OmbryLibrary::AbbreviationExpander::PastePath;

    LibraryAbbreviationExpander(Lookup lookup, PastePath pastePath);

    std::optional<TypedExpansion> handle(const TypedInput& input) override;

    // The one input of the library's expander for a typed input, and the pane's expansion for
    // the library's (none for a negative erase count).
    static OmbryLibrary::AbbreviationExpander::Input libraryInput(const TypedInput& input);
    static std::optional<TypedExpansion> typedExpansion(
        const OmbryLibrary::AbbreviationExpander::Expansion& expansion);

    // Gives the pane its expander: the loader's store (nothing expands while it loads or when
    // it cannot be read) and the paste path of the pane's terminal.
    static void install(PaneView& pane, std::shared_ptr<const CommandStoreLoader> loader);

  private:
    OmbryLibrary::AbbreviationExpander expander_;
    Lookup lookup_;
    PastePath pastePath_;
};

}  // namespace Ombry
