// One pane of a saved layout: its identifier (unique within the layout), title, colour tag,
// starting folder, start command (run, or only placed at the prompt), and the remote host and
// host profile it connects with. A plain value; equal when all eight fields are.
#pragma once

#include <optional>
#include <string>

#include "OmbryLibrary/layout/PaneColor.h"

namespace OmbryLibrary {

struct PaneSpec {
    std::string id;
    std::optional<std::string> name;
    std::optional<PaneColor> color;
    std::optional<std::string> directory;
    std::optional<std::string> command;
    bool runCommand = false;  // false: the command is only placed at the prompt
    std::optional<std::string> host;
    std::optional<std::string> profile;

    friend bool operator==(const PaneSpec&, const PaneSpec&) = default;
};

}  // namespace OmbryLibrary
