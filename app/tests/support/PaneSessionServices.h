// The session services a test's panes are launched with, made as the composition root makes
// them: an editor server of the test's own in a temporary folder (listening once the test starts
// it), the editor's services over it, a secure keyboard entry stamp of its own (off; hand it to
// the panes' sessions too), an agent bridge of the test's own (its broker made on the first
// pane's ask, in $XDG_RUNTIME_DIR; its clock, timers and questions the desktop's unless the test
// hands its own) and the agent bridge's services over both.
#pragma once

#include <QTemporaryDir>
#include <memory>

#include "app/agent/AgentBridge.h"
#include "app/agent/AgentBridgeSessionServices.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorSessionServices.h"

namespace Ombry::Testing {

struct PaneSessionServices {
    explicit PaneSessionServices(AgentBridgeUI bridgeUI = {})
        : bridge(editor, *secureState, std::move(bridgeUI)) {}

    QTemporaryDir editorFolder;
    EditorServer editor{editorFolder.filePath(QStringLiteral("editor")).toStdString(),
                        EditorServer::defaultRequestTimeout};
    EditorSessionServices editorServices{editor};
    std::shared_ptr<TerminalMCPSecureState> secureState =
        std::make_shared<TerminalMCPSecureState>();
    AgentBridge bridge;
    AgentBridgeSessionServices services{editorServices, bridge};
};

}  // namespace Ombry::Testing
