/*
 * Keeps the last usable actions.toml in memory and reads the file again when its modification time
 * differs from the stored stamp. A reload examines the file, reads it within the size limit,
 * checks its UTF-8 and parses it; a failure on the way becomes a warning beside the old document.
 * The stamp, document and last error change together under one lock.
 */
#include "OmbryLibrary/config/UserActionsFile.h"

#include "OmbryLibrary/config/UserActionsError.h"
#include "OmbryLibrary/config/UserFile.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

// Only schema_version and the empty hide list are live TOML; the examples are comments, so a fresh
// file adds no actions.
const std::string_view UserActionsFile::templateText =
    "# Ombry right-click menu and palette (Ctrl+Shift+P) actions. Reloaded automatically.\n"
    "# An action inserts text at the prompt (never run: you press Return) or opens a URL.\n"
    "# Placeholders: {selection} {link} {path} {cwd} (shell-quoted for insert, URL-encoded for "
    "open).\n"
    "# when: selection, link, path, error, block, at_prompt, ssh, local (all must hold).\n"
    "schema_version = 1\n"
    "\n"
    "[context_menu]\n"
    "# Built-in items to remove: copy, copy-markdown, copy-output, paste, paste-original,\n"
    "# edit-line, select-all, fold, fold-all, unfold-all, save-last-command\n"
    "hide = []\n"
    "\n"
    "# [[action]]\n"
    "# id = \"rg-selection\"\n"
    "# title = \"Search Selection with ripgrep\"\n"
    "# insert = \"rg {selection}\"\n"
    "# when = [\"selection\"]\n"
    "\n"
    "# [[action]]\n"
    "# id = \"search-web\"\n"
    "# title = \"Search the Web for Selection\"\n"
    "# open = \"https://duckduckgo.com/?q={selection}\"\n"
    "# when = [\"selection\"]\n";

UserActionsFile::Reload UserActionsFile::reloadIfChanged() {
    std::lock_guard lock(state_);
    const auto attributes = UserFile::attributes(url_);
    const std::optional<std::int64_t> date =
        attributes ? std::optional(attributes->modified) : std::nullopt;
    // Two absent stamps are equal as well, so a file that stays missing costs one examination per
    // call.
    if (date == stamp_) return {cached_, std::nullopt};
    stamp_ = date;
    // Unlike a file that cannot be used, a missing one clears the actions, and does so without a
    // warning.
    if (!attributes) {
        cached_ = {};
        lastError_.reset();
        return {cached_, std::nullopt};
    }
    std::string message;
    try {
        // Spares opening a file already known to be too large; readBounded() still applies the
        // limit itself, as the file may grow in between.
        if (attributes->size > UserActionsDocument::maxBytes) throw UserActionsError::tooLarge();
        std::string text;
        try {
            text = UserFile::readBounded(url_, UserActionsDocument::maxBytes);
        } catch (const UserFile::ReadFailure& failure) {
            if (failure.failureCase() == UserFile::ReadFailureCase::tooLarge)
                throw UserActionsError::tooLarge();
            // Other read failures go on to the outer handlers and end in the general message.
            throw;
        }
        if (!VarekAICore::isValidUTF8(text))
            throw UserFile::ReadFailure(UserFile::ReadFailureCase::unreadable);
        // A throw from parse() comes before the assignment, so cached_ keeps its old value.
        cached_ = UserActionsDocument::parse(text);
        lastError_.reset();
        return {cached_, std::nullopt};
    } catch (const UserActionsError& error) {
        message = error.what();
    } catch (const std::exception&) {
        message = "actions.toml could not be read.";
    }
    lastError_ = message;
    return {cached_, message + " The previous actions are kept."};
}

std::optional<std::string> UserActionsFile::lastError() const {
    std::lock_guard lock(state_);
    return lastError_;
}

void UserActionsFile::createTemplateIfMissing() const {
    int error = 0;
    UserFile::createIfMissing(url_, templateText, error);
    // A file already in place leaves `error` at 0 and is no failure here.
    if (error != 0) throw UserActionsError::invalid("could not be created");
}

}  // namespace OmbryLibrary
