// The services a pane's events reach to get the user's attention: the attention center (long
// commands, notifications, a pane's clean-up), the flagged panes, the launcher's progress and the
// agents' board. Their owner, the application's root, hands these references to the tabs and to
// the pane hooks, and takes them back before the services go.
#pragma once

namespace Ombry {

class AgentHub;
class AttentionCenter;
class DockProgress;
class PaneAttention;

struct AttentionServices {
    AttentionCenter& center;
    PaneAttention& panes;
    DockProgress& progress;
    AgentHub& agents;
};

}  // namespace Ombry
