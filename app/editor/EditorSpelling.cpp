/*
 * Loads a spell checker for one locale on first demand and returns the same pointer from then on,
 * null after a failed load.
 */
#include "app/editor/EditorSpelling.h"

#include <QtGlobal>

namespace Ombry {

EditorSpelling::EditorSpelling(std::string locale, std::filesystem::path folder, Say say)
    : locale_(std::move(locale)), folder_(std::move(folder)), say_(std::move(say)) {}

OmbrySpelling::SpellChecker* EditorSpelling::checker() {
    if (loaded_) return checker_.get();
    // Set before loading, so a failure is neither retried nor reported again.
    loaded_ = true;
    try {
        checker_ = OmbrySpelling::SpellChecker::forLocale(locale_, folder_);
    } catch (const OmbrySpelling::SpellChecker::Failure& failure) {
        say_(failure.what());
    }
    return checker_.get();
}

void EditorSpelling::logWarning(const std::string& why) {
    qWarning("Ombry: spell checking in the editor is off. %s", why.c_str());
}

}  // namespace Ombry
