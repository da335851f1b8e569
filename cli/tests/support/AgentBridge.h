// The application's agent bridge as the MCP server meets it: the real broker on its private
// socket, with a read handler that hands out the one shared output once (while its approval
// lives) and a proposal handler that takes one valid draft, as the application's do.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPApproval.h"
#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPResponse.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "VarekSecurity/comparison/ConstantTime.h"

namespace OmbryCLI::Testing {

class AgentBridge final {
  public:
    using Clock = std::chrono::steady_clock;

    AgentBridge() {
        // The broker's folder goes into a runtime folder of the test's own.
        ::setenv("XDG_RUNTIME_DIR", runtime_.path.c_str(), 1);
        broker_ = OmbryLibrary::TerminalMCPBroker::make(
            activity_, [](std::function<void()> work) { work(); },
            [this](const std::string& token, const std::string& command) {
                return propose(token, command);
            },
            [this](const std::string& token) { return deliver(token); });
        if (!broker_) throw std::runtime_error("the agent bridge did not start");
    }
    ~AgentBridge() { broker_->stop(); }

    // The user allows one read of the text for the given time.
    void share(const std::string& text, Clock::duration lifetime = std::chrono::seconds(60)) {
        const auto packet = OmbryLibrary::TerminalMCPWire::encode(
            OmbryLibrary::TerminalMCPResponse::withText(text));
        if (!packet) throw std::runtime_error("the text does not fit a response");
        const std::lock_guard lock(mutex_);
        approval_ = std::make_shared<OmbryLibrary::TerminalMCPApproval>(Clock::now() + lifetime, *packet);
    }
    std::vector<std::string> proposals() const {
        const std::lock_guard lock(mutex_);
        return proposals_;
    }
    // What a pane of the proposal window gets.
    std::map<std::string, std::string> environment() const {
        return {{"OMBRY_MCP_SOCKET", broker_->socketPath()},
                {"OMBRY_MCP_TOKEN", paneToken},
                {"OMBRY_MCP_PROPOSAL_TOKEN", proposalToken}};
    }
    const std::string& socketPath() const { return broker_->socketPath(); }

    const std::string paneToken = *OmbryLibrary::TerminalMCPBroker::makeToken();
    const std::string proposalToken =
        std::string(OmbryLibrary::TerminalMCPWire::proposalTokenPrefix) +
        *OmbryLibrary::TerminalMCPBroker::makeToken();

  private:
    std::optional<OmbryLibrary::TerminalMCPDelivery> deliver(const std::string& token) {
        const std::lock_guard lock(mutex_);
        if (!approval_ || !VarekSecurity::ConstantTime::equal(token, paneToken)) return std::nullopt;
        auto packet = approval_->take(Clock::now());
        if (!packet) return std::nullopt;
        return OmbryLibrary::TerminalMCPDelivery{*packet, approval_};
    }
    bool propose(const std::string& token, const std::string& command) {
        const std::lock_guard lock(mutex_);
        if (!VarekSecurity::ConstantTime::equal(token, proposalToken) || !proposals_.empty() ||
            !OmbryLibrary::TerminalMCPWire::isProposableCommand(command))
            return false;
        proposals_.push_back(command);
        return true;
    }

    OmbryLibrary::Testing::TemporaryFolder runtime_{"ombry-bridge"};
    OmbryLibrary::TerminalMCPActivity activity_;
    mutable std::mutex mutex_;
    std::shared_ptr<OmbryLibrary::TerminalMCPApproval> approval_;
    std::vector<std::string> proposals_;
    std::shared_ptr<OmbryLibrary::TerminalMCPBroker> broker_;
};

}  // namespace OmbryCLI::Testing
