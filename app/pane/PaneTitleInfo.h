// What a pane's title bar shows and speaks at one moment: name, colour, git branch, SSH host,
// the state of the last command, and whether details are withheld (private pane or screenshot
// mode). Computed by the pane view; the bar, its tool tip, the spoken descriptions and the
// pane's accessibility label all read the same value.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

#include "app/pane/PaneColor.h"

namespace Ombry {

struct PaneTitleInfo {
    // Characters of a name, branch or host shown at most; the rest is cut.
    static constexpr int maximumShownCharacters = 256;

    struct Running {
        std::int64_t seconds = 0;
        bool operator==(const Running&) const = default;
    };
    struct Failed {
        std::int32_t code = 0;
        bool operator==(const Failed&) const = default;
    };
    struct NoStatus {
        bool operator==(const NoStatus&) const = default;
    };
    struct Succeeded {
        bool operator==(const Succeeded&) const = default;
    };
    using Status = std::variant<Running, Failed, NoStatus, Succeeded>;

    QString name;
    std::optional<PaneColor> color;
    std::optional<QString> branch;
    std::optional<QString> host;
    Status status = NoStatus{};
    bool redacted = false;

    bool operator==(const PaneTitleInfo&) const = default;

    // The spoken summary of the bar.
    QString accessibilityDescription() const;
    // The spoken label of the whole pane; position: "pane 2 of 3" or none.
    QString paneAccessibilityLabel(const std::optional<QString>& position, bool isPrivate) const;
    // The bar's tool tip: none when redacted, else name, branch and host joined with " · ".
    std::optional<QString> toolTip() const;
    // The status label's text ("● 1m 0s", "✗ 130", "✓" or empty).
    QString statusText() const;

    // Elapsed time: compact ("59s", "1m 0s", "1h 0m") or spoken ("1 minute", "90 minutes").
    static QString durationText(std::int64_t seconds, bool spoken);
    // Text from a program or the disk made safe to show: control characters become spaces and
    // the text is cut at maximumShownCharacters.
    static QString shownText(const QString& text);
};

}  // namespace Ombry
