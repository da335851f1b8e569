// The persistent-terminal controller's real ticket store (the user's keyring through the
// security kit) and daemon side (the sessions folder, its lock, the installed session daemon).
// Keyring operations and daemon starts run on a worker thread of their own; their replies are
// posted to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TermMux/persistent/PersistentTerminalPorts.h"

namespace TermMux::PersistentTerminal {

using Post = std::function<void(std::function<void()>)>;

// Nothing when no keyring can keep tickets for this build.
std::shared_ptr<TicketStore> keyringTickets(const std::string& bundleIdentifier, Post post);
std::shared_ptr<TicketStore> keyringTickets(VarekSecurity::SessionDaemonTickets tickets, Post post);

// helperPath: the daemon program; nothing: the one installed beside this program.
std::shared_ptr<DaemonSide> installedDaemon(const std::string& bundleIdentifier, Post post,
                                            std::optional<std::string> helperPath = {});

}  // namespace TermMux::PersistentTerminal
