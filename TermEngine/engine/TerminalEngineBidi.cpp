// Per-row bidirectional state of the frame walk, the published maps and the setting.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {

void TerminalEngine::resetBidiRows(std::size_t count) {
    if (bidiRowState_.size() == count) {
        // Row flags are not published, so clearing them leaves bidiMapsChanged_ alone.
        if (std::find(bidiRowState_.begin(), bidiRowState_.end(), true) != bidiRowState_.end()) {
            bidiRowState_.assign(count, false);
        }
        // With the same row count and no map to drop, the change flag stays off and
        // publishBidiMaps skips its copy.
        if (std::any_of(bidiMaps_.begin(), bidiMaps_.end(),
                        [](const auto& map) { return map.has_value(); })) {
            bidiMaps_.assign(count, std::nullopt);
            bidiMapsChanged_ = true;
        }
        return;
    }
    // Both vectors are resized together, because setBidiRow checks the row against only one of
    // them.
    bidiRowState_.assign(count, false);
    bidiMaps_.assign(count, std::nullopt);
    bidiMapsChanged_ = true;
}

bool TerminalEngine::bidiRowsLaidOut() const {
    return std::find(bidiRowState_.begin(), bidiRowState_.end(), true) != bidiRowState_.end() ||
           std::any_of(bidiMaps_.begin(), bidiMaps_.end(),
                       [](const std::optional<BidiRowMap>& map) { return map.has_value(); });
}

void TerminalEngine::setBidiRow(std::size_t row, std::optional<BidiRowMap> map, bool hasRTL) {
    if (row >= bidiRowState_.size()) return;
    // Stored before the map comparison: the flag may change while the map stays equal.
    bidiRowState_[row] = hasRTL;
    if (bidiMaps_[row] == map) return;
    bidiMaps_[row] = std::move(map);
    bidiMapsChanged_ = true;
}

void TerminalEngine::publishBidiMaps() {
    if (!bidiMapsChanged_) return;
    bidiMapsChanged_ = false;
    // Readers on other threads see only this copy; bidiMaps_ itself belongs to the frame walk and
    // has no lock.
    bidiPublished_.withLock([&](auto& published) { published = bidiMaps_; });
}

bool TerminalEngine::bidiEnabled() const {
    return bidiEnabledFlag_.withLock([](bool& on) { return on; });
}

void TerminalEngine::setBidiEnabled(bool enabled) {
    // The exchange returns the old value, so setting the same value twice signals no change.
    if (bidiEnabledFlag_.exchange(enabled) != enabled) bidiSettingChanged_.exchange(true);
}

std::optional<BidiRowMap> TerminalEngine::bidiRowMap(int row) const {
    return bidiPublished_.withLock([&](const auto& published) -> std::optional<BidiRowMap> {
        // The negative check comes before the cast, which would turn -1 into a huge index.
        if (row < 0 || static_cast<std::size_t>(row) >= published.size()) return std::nullopt;
        return published[static_cast<std::size_t>(row)];
    });
}

std::pair<int, bool> TerminalEngine::bidiLogicalColumn(int column, int row) const {
    // One copy of the map answers both questions, so column and direction agree even if a new
    // frame is published meanwhile.
    const std::optional<BidiRowMap> map = bidiRowMap(row);
    if (!map) return {column, false};
    const int logical = BidiRowMap::logicalColumn(column, *map);
    // Direction is looked up by the logical column, not by the visual one passed in.
    return {logical, BidiRowMap::isRightToLeft(logical, *map)};
}

}  // namespace TermEngine
