// The spell checker the editor's commit-message windows share: the dictionary of the user's
// language (else English), loaded when the first such window opens. When no dictionary can be
// loaded, spell checking stays off: that is said once, on the log, and the windows work as
// without it. Owned by the composition root; GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/spelling/SpellChecker.h"

namespace Ombry {

class EditorSpelling final {
  public:
    // Tells why spell checking is off.
    using Say = std::function<void(const std::string& why)>;

    // The locale names the language ("de_DE"); the dictionaries are looked up in the folder.
    EditorSpelling(std::string locale, std::filesystem::path folder, Say say = logWarning);
    EditorSpelling(const EditorSpelling&) = delete;
    EditorSpelling& operator=(const EditorSpelling&) = delete;

    // The checker, loaded on the first call; null when spell checking is off.
    OmbrySpelling::SpellChecker* checker();

  private:
    static void logWarning(const std::string& why);

    std::string locale_;
    std::filesystem::path folder_;
    Say say_;
    bool loaded_ = false;
    std::unique_ptr<OmbrySpelling::SpellChecker> checker_;
};

}  // namespace Ombry
