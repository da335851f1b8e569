// Theme colours on a live pane: apply with a snapshot of what was replaced, restore, set.
#include <array>

#include "engine/TerminalEngine.h"
#include "theme/TesseltThemePreview.h"

namespace TermEngine {
namespace {

constexpr std::size_t kPaletteSize = 256;

TesseltColorRgb coreColor(RGB c) { return {c.r, c.g, c.b}; }
RGB rgb(const TesseltColorRgb& c) { return {c.r, c.g, c.b}; }

// Gives the whole default palette or nothing, because its callers change a few entries and write
// all 256 back.
std::optional<std::array<TesseltColorRgb, kPaletteSize>> readPalette(TesseltTerminal terminal) {
    std::array<TesseltColorRgb, kPaletteSize> palette{};
    if (tesselt_terminal_get(terminal, TESSELT_DATA_DEFAULT_PALETTE, palette.data()) != 0) return std::nullopt;
    return palette;
}

}  // namespace

// Reads all the old values before it writes anything, and writes the palette before the single
// colours. A failed read or a refused palette thus returns false with the pane and the earlier
// snapshot as they were.
bool TerminalEngine::applyTheme(std::optional<RGB> foreground, std::optional<RGB> background,
                                std::optional<RGB> cursor, const PaletteMap& palette) {
    return locked([&] {
        DefaultThemeSnapshot snapshot;
        std::vector<std::pair<TesseltTerminalOption, RGB>> queued;
        const std::tuple<const std::optional<RGB>&, TesseltTerminalData, TesseltTerminalOption> colours[] = {
            {foreground, TESSELT_DATA_DEFAULT_FOREGROUND, TESSELT_OPT_DEFAULT_FOREGROUND},
            {background, TESSELT_DATA_DEFAULT_BACKGROUND, TESSELT_OPT_DEFAULT_BACKGROUND},
            {cursor, TESSELT_DATA_DEFAULT_CURSOR_COLOR, TESSELT_OPT_DEFAULT_CURSOR_COLOR},
        };
        for (const auto& [wanted, data, option] : colours) {
            if (!wanted) continue;
            TesseltColorRgb current{};
            const TesseltResult read = tesselt_terminal_get(core_.terminal(), data, &current);
            // A colour that was never set is not an error. It is saved with hadNone, so the
            // restore clears it again instead of writing black.
            if (read != 0 && read != TESSELT_NO_VALUE) return false;
            snapshot.scalars.push_back({option, rgb(current), read == TESSELT_NO_VALUE});
            queued.emplace_back(option, *wanted);
        }
        // Nothing to apply counts as success and returns before the snapshot is stored, which
        // keeps an earlier undo alive.
        if (queued.empty() && palette.empty()) return true;
        if (!palette.empty()) {
            const auto current = readPalette(core_.terminal());
            if (!current) return false;
            // The change is made on a copy because the untouched palette goes into the snapshot. A
            // theme with entry 4 alone writes the other 255 back as they were read.
            auto changed = *current;
            for (const auto& [index, colour] : palette) changed[index] = coreColor(colour);
            if (tesselt_terminal_set(core_.terminal(), TESSELT_OPT_PALETTE, changed.data()) != 0) return false;
            snapshot.palette.emplace();
            for (const TesseltColorRgb& entry : *current) snapshot.palette->push_back(rgb(entry));
        }
        for (const auto& [option, colour] : queued) {
            const TesseltColorRgb value = coreColor(colour);
            (void)tesselt_terminal_set(core_.terminal(), option, &value);
        }
        // Replaces any older snapshot, so the undo goes back one theme and no further.
        previousDefaultTheme_ = std::move(snapshot);
        return true;
    });
}

bool TerminalEngine::applyTheme(const TesseltThemePreview& preview) {
    return applyTheme(preview.foreground, preview.background, preview.cursor, preview.palette);
}

bool TerminalEngine::hasDefaultThemeSnapshot() const {
    // Takes the same lock as the calls that change the snapshot, so it never sees one half
    // replaced.
    return locked([&] { return previousDefaultTheme_.has_value(); });
}

// Puts the saved palette back first and then each saved colour. Colours that the theme did not
// touch are not in the snapshot and stay as they are now.
bool TerminalEngine::restoreDefaultTheme() {
    return locked([&] {
        if (!previousDefaultTheme_) return false;
        if (const auto& palette = previousDefaultTheme_->palette) {
            std::array<TesseltColorRgb, kPaletteSize> entries{};
            for (std::size_t i = 0; i < kPaletteSize && i < palette->size(); ++i) entries[i] = coreColor((*palette)[i]);
            // Leaves before the snapshot is dropped, so the restore can be tried again.
            if (tesselt_terminal_set(core_.terminal(), TESSELT_OPT_PALETTE, entries.data()) != 0) return false;
        }
        for (const auto& saved : previousDefaultTheme_->scalars) {
            // A null value clears the colour, which brings back the state of having none.
            const TesseltColorRgb value = coreColor(saved.color);
            (void)tesselt_terminal_set(core_.terminal(), saved.option, saved.hadNone ? nullptr : &value);
        }
        previousDefaultTheme_.reset();
        return true;
    });
}

// Sets colours with no way back: the snapshot goes first, since it describes colours from before a
// theme that is now overwritten.
void TerminalEngine::setThemeColors(RGB foreground, RGB background, std::optional<RGB> cursor,
                                    const std::vector<RGB>& palette) {
    locked([&] {
        previousDefaultTheme_.reset();
        const TesseltColorRgb fg = coreColor(foreground);
        const TesseltColorRgb bg = coreColor(background);
        (void)tesselt_terminal_set(core_.terminal(), TESSELT_OPT_DEFAULT_FOREGROUND, &fg);
        (void)tesselt_terminal_set(core_.terminal(), TESSELT_OPT_DEFAULT_BACKGROUND, &bg);
        // The fallback only gives the variable a value. Without a cursor colour the call below
        // passes null, which clears the cursor colour.
        const TesseltColorRgb cursorValue = coreColor(cursor.value_or(RGB{}));
        (void)tesselt_terminal_set(core_.terminal(), TESSELT_OPT_DEFAULT_CURSOR_COLOR, cursor ? &cursorValue : nullptr);
        if (palette.empty()) return;
        auto entries = readPalette(core_.terminal());
        if (!entries) return;
        // A short palette changes only the first entries: two colours replace 0 and 1 and leave
        // the rest as read. Colours past the 256th are ignored.
        for (std::size_t i = 0; i < palette.size() && i < kPaletteSize; ++i) (*entries)[i] = coreColor(palette[i]);
        (void)tesselt_terminal_set(core_.terminal(), TESSELT_OPT_PALETTE, entries->data());
    });
}

// Reads different items from those applyTheme saves: the plain foreground and background, not the
// DEFAULT ones.
std::pair<RGB, RGB> TerminalEngine::currentColors() const {
    return locked([&] {
        TesseltColorRgb fg{};
        TesseltColorRgb bg{};
        (void)tesselt_terminal_get(core_.terminal(), TESSELT_DATA_FOREGROUND, &fg);
        (void)tesselt_terminal_get(core_.terminal(), TESSELT_DATA_BACKGROUND, &bg);
        return std::pair{rgb(fg), rgb(bg)};
    });
}

}  // namespace TermEngine
