// A program in a pane, as the agent bridge sees it: a real Unix-socket client that connects,
// writes bytes (in parts when asked) and reads the answer until the broker closes.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace OmbryLibrary::Testing {

class BridgeClient final {
  public:
    // Connected, or none when the path takes no connection.
    static std::optional<BridgeClient> connect(const std::string& path) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0) throw std::runtime_error("socket failed");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            ::close(descriptor);
            return std::nullopt;
        }
        return BridgeClient(descriptor);
    }

    BridgeClient(BridgeClient&& other) noexcept : descriptor_(other.descriptor_) {
        other.descriptor_ = -1;
    }
    BridgeClient& operator=(BridgeClient&&) = delete;
    ~BridgeClient() { close(); }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;  // the broker closed
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // Everything received until the broker closed; none when it did not close in time.
    std::optional<std::string> answer(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string received;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd watched{descriptor_, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
            const ssize_t count = ::recv(descriptor_, buffer, sizeof buffer, 0);
            if (count <= 0) return received;
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }

    void close() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

  private:
    explicit BridgeClient(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace OmbryLibrary::Testing
