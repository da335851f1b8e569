// How every pane draws, from two settings: the font family ("fontFamily") and the colour theme
// ("colorTheme", a file in the themes folder beside ombry.toml). A setting that cannot be used as
// it stands (a family that is not installed or not monospaced, a theme file that is missing,
// unreadable or too large) is not taken: resolve leaves the terminal's own font or the built-in
// colours, with the sentence that says so. The panes then draw with the terminal's own font, as
// a fresh start does, while the configuration keeps the colours the panes had.
// Main thread (it reads fonts and a small file).
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TermFrame/frame/TerminalThemeColors.h"

namespace TermRender {
class SystemFonts;
}
namespace TermView {
class TerminalSurfaceView;
}

namespace Ombry {

struct PaneAppearance {
    // The themes folder's files shown as choices, at most this many.
    static constexpr std::size_t maximumThemeFiles = 500;

    std::optional<std::string> fontFamily;  // none: the terminal's own font
    TermEngine::TerminalThemeColors colors;  // empty: the built-in colours
    // Why the font or theme setting is not in effect; empty when it is.
    QString fontProblem;
    QString themeProblem;

    static PaneAppearance resolve(const std::string& family, const std::string& theme,
                                  const std::filesystem::path& themesFolder,
                                  TermRender::SystemFonts& fonts);
    // From the user defaults the configuration mirrors, with the application's themes folder.
    static PaneAppearance current();
    // The folder of theme files beside the configuration file.
    static constexpr const char* themesFolderName = "themes";
    static std::filesystem::path themesFolder();
    // The names of the theme files in the folder (regular files, hidden ones left out), sorted.
    static std::vector<std::string> themeNames(const std::filesystem::path& folder);

    // The family and the colours on one pane (the colours under any import the pane has).
    void applyTo(TermView::TerminalSurfaceView& surface) const;
};

}  // namespace Ombry
