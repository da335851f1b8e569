// Theme colours on a live pane: apply with a snapshot of what was replaced, restore, set.
#include "TermEngine/theme/TerminalTheme.h"

#include <array>

#include "TermEngine/theme/TesseltThemePreview.h"

namespace TermEngine {
namespace {

constexpr std::size_t kPaletteSize = 256;

TesseltColorRgb coreColor(RGB c) {
    return {c.r, c.g, c.b};
}
RGB rgb(const TesseltColorRgb& c) {
    return {c.r, c.g, c.b};
}

// An unreadable palette gives nullopt rather than zeroes, which a caller would otherwise write
// back as black entries.
std::optional<std::array<TesseltColorRgb, kPaletteSize>> readPalette(TesseltTerminal terminal) {
    std::array<TesseltColorRgb, kPaletteSize> palette{};
    if (tesselt_terminal_get(terminal, TESSELT_DATA_DEFAULT_PALETTE, palette.data()) != 0)
        return std::nullopt;
    return palette;
}

}  // namespace

// Every call here that changes colours runs through this wrapper. It compares the scheme before
// and after the change and calls schemeChanged_ only when the two differ: black to a light paper
// reports light, one light paper to another reports nothing. The comparison does not depend on the
// change's result, as a change that partly failed may still have flipped the background.
template <typename Change>
bool TerminalTheme::changeColors(Change&& change) {
    // One lock covers both readings and the change, so no other locked change can be mistaken for
    // this one. schemeChanged_ runs with the lock still held and must not wait for a thread that
    // needs it.
    return core_.locked([&] {
        // Judges the effective background, not the one being set. Under a program's own black
        // background a new light theme leaves the result dark on both sides, and no flip is seen.
        const ColorScheme before = colorSchemeOf(core_.effectiveDefaultColors().second);
        const bool changed = change();
        const ColorScheme after = colorSchemeOf(core_.effectiveDefaultColors().second);
        if (after != before && schemeChanged_) schemeChanged_(after);
        return changed;
    });
}

// Works in three steps: read and save the old colours, write the palette, write the single
// colours. A failure in the first two returns false with nothing changed and the older snapshot
// kept. In the third step all writes are tried, and the snapshot is stored even if one is refused,
// so the part that took can still be undone.
bool TerminalTheme::applyTheme(std::optional<RGB> foreground, std::optional<RGB> background,
                               std::optional<RGB> cursor, const PaletteMap& palette) {
    return changeColors([&] {
        const TesseltTerminal terminal = core_.terminal();
        DefaultThemeSnapshot snapshot;
        std::vector<std::pair<TesseltTerminalOption, RGB>> queued;
        // Pairs the item that reads each colour with the option that writes it, so one loop can
        // save and queue all three.
        const std::tuple<const std::optional<RGB>&, TesseltTerminalData, TesseltTerminalOption>
            colours[] = {
                {foreground, TESSELT_DATA_DEFAULT_FOREGROUND, TESSELT_OPT_DEFAULT_FOREGROUND},
                {background, TESSELT_DATA_DEFAULT_BACKGROUND, TESSELT_OPT_DEFAULT_BACKGROUND},
                {cursor, TESSELT_DATA_DEFAULT_CURSOR_COLOR, TESSELT_OPT_DEFAULT_CURSOR_COLOR},
            };
        for (const auto& [wanted, data, option] : colours) {
            if (!wanted) continue;
            TesseltColorRgb current{};
            const TesseltResult read = tesselt_terminal_get(terminal, data, &current);
            if (read != 0 && read != TESSELT_NO_VALUE) return false;
            // When the pane had no such colour, the stored one is just the zero value and hadNone
            // is what counts.
            snapshot.scalars.push_back({option, rgb(current), read == TESSELT_NO_VALUE});
            queued.emplace_back(option, *wanted);
        }
        // An empty theme succeeds here without touching the snapshot, so the undo of the last real
        // theme survives it.
        if (queued.empty() && palette.empty()) return true;
        if (!palette.empty()) {
            const auto current = readPalette(terminal);
            if (!current) return false;
            auto changed = *current;
            for (const auto& [index, colour] : palette) changed[index] = coreColor(colour);
            if (tesselt_terminal_set(terminal, TESSELT_OPT_PALETTE, changed.data()) != 0)
                return false;
            // The palette in the snapshot exists only if the theme changed one. Restore and
            // setBaseTheme rely on that to tell whether the import touched the palette.
            snapshot.palette.emplace();
            for (const TesseltColorRgb& entry : *current) snapshot.palette->push_back(rgb(entry));
        }
        bool applied = true;
        for (const auto& [option, colour] : queued) {
            const TesseltColorRgb value = coreColor(colour);
            // The write stands before "&& applied", so an earlier refusal cannot short-circuit it
            // and skip the remaining colours.
            applied = tesselt_terminal_set(terminal, option, &value) == 0 && applied;
        }
        previousDefaultTheme_ = std::move(snapshot);
        return applied;
    });
}

bool TerminalTheme::applyTheme(const TesseltThemePreview& preview) {
    return applyTheme(preview.foreground, preview.background, preview.cursor, preview.palette);
}

bool TerminalTheme::hasDefaultThemeSnapshot() const {
    return core_.locked([&] { return previousDefaultTheme_.has_value(); });
}

// Undoes the last import. The result is false when there is nothing to undo and also when a write
// is refused. As it runs through changeColors, an undo that flips the pane is reported like any
// other change.
bool TerminalTheme::restoreDefaultTheme() {
    return changeColors([&] {
        const TesseltTerminal terminal = core_.terminal();
        if (!previousDefaultTheme_) return false;
        if (const auto& palette = previousDefaultTheme_->palette) {
            std::array<TesseltColorRgb, kPaletteSize> entries{};
            for (std::size_t i = 0; i < kPaletteSize && i < palette->size(); ++i)
                entries[i] = coreColor((*palette)[i]);
            // This exit keeps the snapshot, so the undo is still possible after a refused palette.
            if (tesselt_terminal_set(terminal, TESSELT_OPT_PALETTE, entries.data()) != 0)
                return false;
        }
        bool restored = true;
        for (const auto& saved : previousDefaultTheme_->scalars) {
            const TesseltColorRgb value = coreColor(saved.color);
            restored = tesselt_terminal_set(terminal, saved.option,
                                            saved.hadNone ? nullptr : &value) == 0 &&
                       restored;
        }
        // From here the snapshot is used up, whether or not each single colour was accepted.
        previousDefaultTheme_.reset();
        return restored;
    });
}

// Replaces the colours for good: foreground and background are required, a missing cursor is
// cleared, and an empty palette leaves the current one alone.
bool TerminalTheme::setThemeColors(RGB foreground, RGB background, std::optional<RGB> cursor,
                                   const std::vector<RGB>& palette) {
    return changeColors([&] {
        const TesseltTerminal terminal = core_.terminal();
        // Dropped before any write, so a later restore cannot bring back colours from before this
        // call.
        previousDefaultTheme_.reset();
        const TesseltColorRgb fg = coreColor(foreground);
        const TesseltColorRgb bg = coreColor(background);
        const TesseltColorRgb cursorValue = coreColor(cursor.value_or(RGB{}));
        bool set = tesselt_terminal_set(terminal, TESSELT_OPT_DEFAULT_FOREGROUND, &fg) == 0;
        set = tesselt_terminal_set(terminal, TESSELT_OPT_DEFAULT_BACKGROUND, &bg) == 0 && set;
        set = tesselt_terminal_set(terminal, TESSELT_OPT_DEFAULT_CURSOR_COLOR,
                                   cursor ? &cursorValue : nullptr) == 0 &&
              set;
        if (palette.empty()) return set;
        auto entries = readPalette(terminal);
        // The three colours above are already written at this point; false tells the caller that
        // the palette was not.
        if (!entries) return false;
        for (std::size_t i = 0; i < palette.size() && i < kPaletteSize; ++i)
            (*entries)[i] = coreColor(palette[i]);
        return tesselt_terminal_set(terminal, TESSELT_OPT_PALETTE, entries->data()) == 0 && set;
    });
}

// Collects the colours the pane has apart from any import, for setBaseTheme to fall back on. It
// takes no lock itself and relies on its caller, which runs it inside changeColors. Foreground,
// background and palette must all be readable, while a missing cursor colour is a normal state and
// stays empty.
std::optional<TerminalTheme::BuiltIn> TerminalTheme::readBuiltIn() const {
    const TesseltTerminal terminal = core_.terminal();
    BuiltIn colours;
    TesseltColorRgb value{};
    if (tesselt_terminal_get(terminal, TESSELT_DATA_DEFAULT_FOREGROUND, &value) != 0)
        return std::nullopt;
    colours.foreground = rgb(value);
    if (tesselt_terminal_get(terminal, TESSELT_DATA_DEFAULT_BACKGROUND, &value) != 0)
        return std::nullopt;
    colours.background = rgb(value);
    const TesseltResult cursor =
        tesselt_terminal_get(terminal, TESSELT_DATA_DEFAULT_CURSOR_COLOR, &value);
    if (cursor == 0) {
        colours.cursor = rgb(value);
    } else if (cursor != TESSELT_NO_VALUE) {
        return std::nullopt;
    }
    const auto palette = readPalette(terminal);
    if (!palette) return std::nullopt;
    for (const TesseltColorRgb& entry : *palette) colours.palette.push_back(rgb(entry));
    // What an import replaced is the pane's own colour.
    if (previousDefaultTheme_) {
        // With an import in place the values just read are partly the import's. The snapshot holds
        // what they replaced, so its entries are laid over them.
        for (const auto& saved : previousDefaultTheme_->scalars) {
            if (saved.option == TESSELT_OPT_DEFAULT_FOREGROUND) colours.foreground = saved.color;
            if (saved.option == TESSELT_OPT_DEFAULT_BACKGROUND) colours.background = saved.color;
            if (saved.option == TESSELT_OPT_DEFAULT_CURSOR_COLOR)
                colours.cursor = saved.hadNone ? std::nullopt : std::optional(saved.color);
        }
        if (previousDefaultTheme_->palette) colours.palette = *previousDefaultTheme_->palette;
    }
    return colours;
}

// Puts a theme underneath whatever the pane has imported. Each colour goes to one of two places:
// to the terminal if the import left it alone, or into the snapshot if the import owns it, where
// it waits for the undo. An empty base therefore returns the pane to its built-in colours.
bool TerminalTheme::setBaseTheme(const TerminalThemeColors& base) {
    return changeColors([&] {
        const TesseltTerminal terminal = core_.terminal();
        // Read once, before the first base theme is written. A later reading would find the
        // previous base theme and take that for the pane's own colours. A failed reading leaves
        // this empty, so the next call tries again.
        if (!builtIn_) builtIn_ = readBuiltIn();
        if (!builtIn_ || builtIn_->palette.size() != kPaletteSize) return false;
        // A colour the base does not name comes from the built-in set and not from the base before
        // it, so nothing of an old theme lingers.
        const RGB foreground = base.foreground.value_or(builtIn_->foreground);
        const RGB background = base.background.value_or(builtIn_->background);
        const std::optional<RGB> cursor = base.cursor ? base.cursor : builtIn_->cursor;
        std::vector<RGB> palette = builtIn_->palette;
        for (const auto& [index, colour] : base.palette) palette[index] = colour;

        // An import's colours stay; what it saved becomes the base, so undoing it lands there.
        const auto imported = [&](TesseltTerminalOption option) -> DefaultThemeSnapshot::Saved* {
            // Returns a pointer into the snapshot so that the caller can edit the saved colour in
            // place. Null means that the import did not set this colour.
            if (!previousDefaultTheme_) return nullptr;
            for (auto& saved : previousDefaultTheme_->scalars)
                if (saved.option == option) return &saved;
            return nullptr;
        };
        bool set = true;
        const std::tuple<TesseltTerminalOption, std::optional<RGB>> scalars[] = {
            {TESSELT_OPT_DEFAULT_FOREGROUND, foreground},
            {TESSELT_OPT_DEFAULT_BACKGROUND, background},
            {TESSELT_OPT_DEFAULT_CURSOR_COLOR, cursor},
        };
        for (const auto& [option, colour] : scalars) {
            if (auto* saved = imported(option)) {
                // Rewrites what the undo will put back, including the case of no colour, and
                // leaves the import's colour on screen.
                saved->color = colour.value_or(RGB{});
                saved->hadNone = !colour;
                continue;
            }
            const TesseltColorRgb value = coreColor(colour.value_or(RGB{}));
            // Only a cursor can be without a colour here, and null then clears it.
            set = tesselt_terminal_set(terminal, option, colour ? &value : nullptr) == 0 && set;
        }
        auto entries = readPalette(terminal);
        if (!entries) return false;
        // An entry counts as imported when the terminal's colour differs from the saved one. Say
        // the import made entry 4 red over 1 2 3 and the new base has 7 7 7: red stays and the
        // saved entry becomes 7 7 7. Entry 5, equal on both sides, takes the new base colour in
        // both places.
        for (std::size_t i = 0; i < kPaletteSize; ++i) {
            auto* saved = previousDefaultTheme_ && previousDefaultTheme_->palette
                              ? &(*previousDefaultTheme_->palette)[i]
                              : nullptr;
            // An entry the import changed keeps the import's colour.
            if (saved && !(rgb((*entries)[i]) == *saved)) {
                *saved = palette[i];
                continue;
            }
            // The saved copy moves along with an entry that was not imported; otherwise the undo
            // would bring back the old base colour.
            if (saved) *saved = palette[i];
            (*entries)[i] = coreColor(palette[i]);
        }
        // All 256 entries go out in one write, the imported ones with the value they already had.
        return tesselt_terminal_set(terminal, TESSELT_OPT_PALETTE, entries->data()) == 0 && set;
    });
}

// Changes nothing, so it takes the lock directly without the scheme comparison. A colour that
// cannot be read comes back as black.
std::pair<RGB, RGB> TerminalTheme::currentColors() const {
    return core_.locked([&] {
        const TesseltColorRgb fg = core_.readCoreData<TesseltColorRgb>(TESSELT_DATA_FOREGROUND)
                                       .value_or(TesseltColorRgb{});
        const TesseltColorRgb bg = core_.readCoreData<TesseltColorRgb>(TESSELT_DATA_BACKGROUND)
                                       .value_or(TesseltColorRgb{});
        return std::pair{rgb(fg), rgb(bg)};
    });
}

}  // namespace TermEngine
