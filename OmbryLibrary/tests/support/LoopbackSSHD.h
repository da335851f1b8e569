// An sshd of the test's own on 127.0.0.1 at a free high port, running as the current user with
// its own configuration, a throwaway host key and a user key made with ssh-keygen, and the
// client side to reach it: a client configuration with the known host written by the test, and
// a wrapper "ssh" that adds "-F <client config>" (the injectable ssh path; put its folder first
// in PATH for programs such as mosh that run "ssh" themselves).
//
// The host is reached as the destination `alias`. The remote environment gets HOME and TMPDIR
// in the fixture's folder and LANG=C.UTF-8; `remoteEnvironment` (NAME=VALUE) adds to or
// replaces those, extra sshd lines shape the rest (a "Subsystem sftp" line replaces
// internal-sftp). Every process sshd started is marked with a variable of this fixture and
// ended, by its id, when the fixture goes, with sshd itself.
#pragma once

#include <dirent.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary::Testing {

class LoopbackSSHD final {
  public:
    static constexpr const char* alias = "ombry-loopback";
    static constexpr const char* sshd = "/usr/sbin/sshd";

    explicit LoopbackSSHD(const std::vector<std::string>& remoteEnvironment = {},
                          const std::vector<std::string>& extraServerLines = {})
        : folder_("ombry-sshd") {
        const auto& root = folder_.path;
        marker_ = "OMBRY_TEST_SSHD=" + root.filename().string();
        if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);  // sshd's privilege-separation folder
        run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
             (root / "host_key").string()});
        run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (root / "id").string()});
        std::filesystem::copy_file(root / "id.pub", root / "authorized_keys");
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "remote-tmp");

        // A free port can be taken by a parallel test's server before ours binds it, and that
        // server answers a connect too: ours counts as started only once its own log says it
        // listens, while it still runs.
        for (int attempt = 0; attempt < 5 && !server_; ++attempt) {
            port_ = freePort();
            writeServerConfig(remoteEnvironment, extraServerLines);
            std::filesystem::remove(root / "sshd.log");
            auto server = std::make_unique<ChildProcess>(
                std::vector<std::string>{sshd, "-D", "-e", "-f", (root / "sshd_config").string(),
                                         "-E", (root / "sshd.log").string()});
            const std::string listeningLine =
                "Server listening on 127.0.0.1 port " + std::to_string(port_) + ".";
            const auto saysListening = [&] {
                return contentsOf(root / "sshd.log").find(listeningLine) != std::string::npos;
            };
            waitUntil([&] { return server->hasExited() || saysListening(); },
                      std::chrono::seconds(10));
            if (saysListening() && !server->hasExited())
                server_ = std::move(server);
        }
        if (!server_)
            throw std::runtime_error("sshd did not start: " + contentsOf(root / "sshd.log"));

        const std::string hostKey = contentsOf(root / "host_key.pub");
        writeFile(root / "known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " +
                                            hostKey.substr(0, hostKey.rfind(' ')) + "\n");
        writeFile(root / "ssh_config", "Host " + std::string(alias) + "\n" +
                                           "    HostName 127.0.0.1\n"
                                           "    Port " +
                                           std::to_string(port_) +
                                           "\n"
                                           "    User " +
                                           userName() +
                                           "\n"
                                           "    IdentityFile " +
                                           (root / "id").string() +
                                           "\n"
                                           "    IdentitiesOnly yes\n"
                                           "    UserKnownHostsFile " +
                                           (root / "known_hosts").string() +
                                           "\n"
                                           "    GlobalKnownHostsFile /dev/null\n"
                                           "    StrictHostKeyChecking yes\n"
                                           "    PasswordAuthentication no\n"
                                           "    KbdInteractiveAuthentication no\n"
                                           "    LogLevel ERROR\n");
        writeScript(root / "bin/ssh",
                    "exec /usr/bin/ssh -F '" + (root / "ssh_config").string() + "' \"$@\"\n");
    }
    ~LoopbackSSHD() {
        if (server_) server_->stop();
        stopMarkedProcesses();
    }

    const std::filesystem::path& folder() const { return folder_.path; }
    // The remote user's HOME and TMPDIR, both set by the server.
    std::filesystem::path remoteHome() const { return folder_.path / "home"; }
    std::filesystem::path remoteTemporaryFolder() const { return folder_.path / "remote-tmp"; }
    std::string sshWrapper() const { return (folder_.path / "bin/ssh").string(); }
    std::string wrapperFolder() const { return (folder_.path / "bin").string(); }
    std::string clientConfig() const { return (folder_.path / "ssh_config").string(); }
    int port() const { return port_; }

    // Ends the processes sshd started for sessions (shells, mosh-server), found by the marker
    // variable that only this server sets.
    void stopMarkedProcesses() const {
        std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
        if (!proc) return;
        while (dirent* entry = ::readdir(proc.get())) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0 || pid == ::getpid()) continue;
            std::ifstream in("/proc/" + std::string(entry->d_name) + "/environ", std::ios::binary);
            std::string variable;
            while (std::getline(in, variable, '\0'))
                if (variable == marker_) {
                    ::kill(pid, SIGKILL);
                    break;
                }
        }
    }

  private:
    static std::string userName() {
        const passwd* entry = ::getpwuid(::getuid());
        return entry ? entry->pw_name : "root";
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    static void run(const std::vector<std::string>& arguments) {
        ChildProcess child(arguments);
        int status = 0;
        ::waitpid(child.pid(), &status, 0);
        child.forget();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("failed: " + arguments.front());
    }

    void writeServerConfig(const std::vector<std::string>& remoteEnvironment,
                           const std::vector<std::string>& extraLines) const {
        const auto& root = folder_.path;
        std::string config = "Port " + std::to_string(port_) + "\n" +
                             "ListenAddress 127.0.0.1\n"
                             "HostKey " +
                             (root / "host_key").string() +
                             "\n"
                             "PidFile " +
                             (root / "sshd.pid").string() +
                             "\n"
                             "AuthorizedKeysFile " +
                             (root / "authorized_keys").string() +
                             "\n"
                             "UsePAM no\n"
                             "StrictModes no\n"
                             "PasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\n"
                             "PubkeyAuthentication yes\n"
                             "PermitRootLogin prohibit-password\n"
                             "PrintMotd no\n"
                             "PrintLastLog no\n";
        // internal-sftp unless an extra line names the sftp program.
        bool sftpGiven = false;
        for (const auto& line : extraLines)
            sftpGiven = sftpGiven || line.starts_with("Subsystem sftp");
        if (!sftpGiven) config += "Subsystem sftp internal-sftp\n";
        // One SetEnv line, each name once: the caller's assignments replace the defaults.
        std::vector<std::string> assignments = remoteEnvironment;
        for (std::string fallback :
             {"HOME=" + (root / "home").string(), "TMPDIR=" + (root / "remote-tmp").string(),
              std::string("LANG=C.UTF-8")}) {
            const std::string name = fallback.substr(0, fallback.find('=') + 1);
            bool given = false;
            for (const auto& a : remoteEnvironment) given = given || a.rfind(name, 0) == 0;
            if (!given) assignments.push_back(fallback);
        }
        std::string setEnv = "SetEnv " + marker_;
        for (const auto& a : assignments) setEnv += " \"" + a + "\"";
        for (const auto& line : extraLines) config += line + "\n";
        config += setEnv + "\n";
        writeFile(root / "sshd_config", config);
    }

    TemporaryFolder folder_;
    std::string marker_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace OmbryLibrary::Testing
