/*
 * Turns the font and theme settings into what a pane can use, plus a sentence for a setting that
 * cannot take effect. resolve does the checking from its arguments; current feeds it the stored
 * defaults and the themes folder beside the configuration file, and applyTo hands the outcome to a
 * surface. A setting that fails leaves its value empty and fills only its own problem text, so a
 * bad font does not stop a good theme from being used.
 */
#include "app/settings/PaneAppearance.h"

#include <QCoreApplication>
#include <algorithm>
#include <system_error>

#include "TermRender/fonts/SystemFonts.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/ConfigurationFilePath.h"
#include "app/settings/TesseltThemeImport.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {

namespace {

QString appearanceText(const char* english) {
    return QCoreApplication::translate("Appearance", english);
}

// The reader of a theme file, by its extension: exported iTerm2 profiles are JSON, Terminal.app
// profiles .terminal, Warp themes YAML; anything else is read as a Tesselt theme.
TesseltThemeImport::Source themeSourceOf(const std::filesystem::path& file) {
    // Only the last extension counts, dot included, and case matters: “night.v2.yaml” gives
    // “.yaml” and goes to the Warp reader.
    const std::string extension = file.extension().string();
    if (extension == ".json") return TesseltThemeImport::Source::iTerm2;
    if (extension == ".terminal") return TesseltThemeImport::Source::appleTerminal;
    if (extension == ".yaml" || extension == ".yml") return TesseltThemeImport::Source::warp;
    return TesseltThemeImport::Source::tesselt;
}

}  // namespace

// An empty family or theme means nothing was chosen: it is skipped and leaves neither a value nor
// a problem.
PaneAppearance PaneAppearance::resolve(const std::string& family, const std::string& theme,
                                       const std::filesystem::path& themesFolder,
                                       TermRender::SystemFonts& fonts) {
    PaneAppearance appearance;
    if (!family.empty()) {
        const QString name = QString::fromStdString(family);
        switch (fonts.familyKind(family)) {
            case TermRender::SystemFonts::FamilyKind::monospaced:
                appearance.fontFamily = family;
                break;
            case TermRender::SystemFonts::FamilyKind::proportional:
                appearance.fontProblem =
                    appearanceText(
                        "“%1” is not a monospaced font. The panes use the terminal’s own font.")
                        .arg(name);
                break;
            case TermRender::SystemFonts::FamilyKind::missing:
                appearance.fontProblem =
                    appearanceText(
                        "The font “%1” is not installed. The panes use the terminal’s own font.")
                        .arg(name);
                break;
        }
    }
    if (!theme.empty()) {
        const QString name = QString::fromStdString(theme);
        const std::filesystem::path file = themesFolder / theme;
        std::error_code error;
        // The error_code overload keeps a path that cannot be checked from throwing; it counts as
        // not present.
        const bool present = std::filesystem::is_regular_file(file, error);
        // The reader runs only for a regular file, so a missing theme and one that cannot be read
        // get different messages.
        const auto read =
            present ? TesseltThemeImport::read(file, themeSourceOf(file)) : std::nullopt;
        if (!present) {
            appearance.themeProblem =
                appearanceText("The theme “%1” is not in the themes folder. The panes keep the "
                               "colors they have.")
                    .arg(name);
        } else if (!read || read->colors.empty()) {
            appearance.themeProblem =
                appearanceText("The theme “%1” could not be read (a theme file holds at most "
                               "128 KiB of colors). The panes keep the colors they have.")
                    .arg(name);
        } else {
            appearance.colors = read->colors;
        }
    }
    return appearance;
}

PaneAppearance PaneAppearance::current() {
    // A default that is absent becomes an empty string, which resolve takes as not chosen.
    const auto& defaults = AppDefaults::shared();
    return resolve(defaults.string("fontFamily").value_or(""),
                   defaults.string("colorTheme").value_or(""), themesFolder(),
                   TermRender::SystemFonts::shared());
}

std::filesystem::path PaneAppearance::themesFolder() {
    return configurationFilePath().parent_path() / themesFolderName;
}

std::vector<std::string> PaneAppearance::themeNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets the error and the loop never starts, giving an empty list. An error
    // from is_regular_file only skips that entry, because increment overwrites the code before the
    // condition reads it again.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Names that begin with a dot, such as .DS_Store, are left out, and so are subfolders.
        if (name.empty() || name.front() == '.' || !entry->is_regular_file(error)) continue;
        names.push_back(name);
        if (names.size() >= maximumThemeFiles) break;
    }
    // Directory order is unspecified, hence the sort. It compares bytes, so “Zebra” comes before
    // “apple”.
    std::sort(names.begin(), names.end());
    return names;
}

void PaneAppearance::applyTo(TermView::TerminalSurfaceView& surface) const {
    surface.setFontFamily(fontFamily);
    // A surface may have no session, and then only the font is set. The full repaint is made only
    // when the session answers true to the new colors.
    if (const auto& session = surface.surfaceSession()) {
        if (session->setBaseThemeColors(colors)) surface.redrawAll();
    }
}

}  // namespace Ombry
