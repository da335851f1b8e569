// An SMB server of the test's own: smbd on loopback at a free port, with a configuration, state
// folders and password database in a temporary folder, serving one share (a folder holding one
// file) to one user with a password. Nothing of the machine's own Samba setup is read or written.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>

namespace Ombry::Testing {

// A loopback TCP port nothing listened on when asked.
inline int freeLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to choose a free one at bind, and getsockname then reads
    // which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    // Still 0 if bind or getsockname failed.
    return port;
}

// One connection attempt, closed again at once; on loopback a port without a listener refuses
// immediately, so this suits polling.
inline bool acceptsConnections(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// A process in a process group of its own, so that it ends with every helper it started.
inline void startInOwnGroup(QProcess& process, const QString& program, const QStringList& arguments) {
    // Runs in the child before the program starts. setsid makes the child leader of a new group
    // whose id is its own pid, which is what endGroup relies on when it negates the pid.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
}

// Asks the whole group to end, allows ten seconds, then kills it. The process must have been
// started with startInOwnGroup, or no group carries its pid.
inline void endGroup(QProcess& process) {
    // Without a running process processId() is 0, and kill with 0 would signal the test program's
    // own group.
    if (process.state() == QProcess::NotRunning) return;
    ::kill(-static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished();
    }
}

// Construction goes in a fixed order: folders, configuration, password entry, then the server,
// since smbpasswd and smbd both work from the configuration and the folders it names. The
// constructor returns once the port answers or the wait is over; failures are recorded as test
// failures and do not stop it.
class SambaShare final {
  public:
    static constexpr const char* shareName = "docs";
    static constexpr const char* fileName = "greeting.txt";
    static constexpr const char* fileText = "hello from the share";
    static constexpr const char* password = "open-sesame";

    // The port is chosen first because the configuration has to name it.
    SambaShare() : port_(freeLoopbackPort()) {
        const QDir root(folder_.path());
        for (const char* each : {"private", "lock", "state", "cache", "pid", "ncalrpc", "share"})
            root.mkpath(QString::fromLatin1(each));
        QFile file(root.filePath(QStringLiteral("share/") + QString::fromLatin1(fileName)));
        // The file holds fileText plus a newline, so a test comparing whole contents must count
        // that extra byte.
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(fileText) + "\n");
        writeConfiguration();

        QProcess addUser;
        addUser.start(QStringLiteral("smbpasswd"),
                      {QStringLiteral("-c"), configuration(), QStringLiteral("-s"),
                       QStringLiteral("-a"), user()});
        // With -s smbpasswd reads from standard input instead of the terminal, and it wants the
        // new password twice, each on a line.
        addUser.write(QByteArray(password) + "\n" + password + "\n");
        addUser.closeWriteChannel();
        addUser.waitForFinished(20000);
        EXPECT_EQ(addUser.exitCode(), 0) << addUser.readAllStandardError().toStdString();

        // By its path: sbin is not on every PATH (CI's has none).
        startInOwnGroup(server_, QStringLiteral("/usr/sbin/smbd"),
                        {QStringLiteral("-s"), configuration(), QStringLiteral("--foreground"),
                         QStringLiteral("--no-process-group"), QStringLiteral("--debug-stdout")});
        QDeadlineTimer deadline(std::chrono::seconds(30));
        // waitForFinished serves as the 100 ms pause between attempts and returns early if smbd
        // exits, which then ends the loop.
        while (!acceptsConnections(port_) && server_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            server_.waitForFinished(100);
        // Asks once more, since the loop also ends on an exit or on the deadline; smbd's log goes
        // to standard output, so the message can show why.
        EXPECT_TRUE(acceptsConnections(port_))
            << "smbd does not listen on port " << port_ << ": "
            << server_.readAllStandardOutput().toStdString();
    }
    // Runs before the members are destroyed, so smbd is stopped while its folder still exists.
    ~SambaShare() { endGroup(server_); }
    SambaShare(const SambaShare&) = delete;
    SambaShare& operator=(const SambaShare&) = delete;

    int port() const { return port_; }
    // The account the share is served to: the user running the test (smbd maps it to a local
    // account).
    static QString user() {
        const passwd* entry = ::getpwuid(::getuid());
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
    }
    std::string address(const char* share = shareName) const {
        return "smb://127.0.0.1:" + std::to_string(port_) + "/" + share;
    }

  private:
    QString configuration() const { return folder_.filePath(QStringLiteral("smb.conf")); }

    void writeConfiguration() const {
        const QString root = folder_.path();
        QFile file(configuration());
        if (!file.open(QIODevice::WriteOnly)) return;
        // The first arg() fills %1, the lowest marker, with the port. The second fills %2, %3 and
        // %4 in one pass, so a percent sign in the folder's path is not taken for a marker. The %m
        // in the log file line has no digit, so Qt leaves it for Samba to expand.
        const QString text = QStringLiteral(
                                 "[global]\n"
                                 "  server role = standalone server\n"
                                 "  smb ports = %1\n"
                                 "  interfaces = 127.0.0.1\n"
                                 "  bind interfaces only = yes\n"
                                 "  private dir = %2/private\n"
                                 "  binddns dir = %2/private\n"
                                 "  lock directory = %2/lock\n"
                                 "  state directory = %2/state\n"
                                 "  cache directory = %2/cache\n"
                                 "  pid directory = %2/pid\n"
                                 "  ncalrpc dir = %2/ncalrpc\n"
                                 "  log file = %2/log.%m\n"
                                 "  passdb backend = tdbsam:%2/private/passdb.tdb\n"
                                 "  load printers = no\n"
                                 "  printcap name = /dev/null\n"
                                 "  disable spoolss = yes\n"
                                 "  map to guest = Never\n"
                                 "  server min protocol = SMB2\n"
                                 "[%3]\n"
                                 "  path = %2/share\n"
                                 "  read only = yes\n"
                                 "  valid users = %4\n")
                                 .arg(port_)
                                 .arg(root, QString::fromLatin1(shareName), user());
        file.write(text.toUtf8());
    }

    // Declared before server_, so it is destroyed after it and the folder is removed last.
    QTemporaryDir folder_;
    int port_;
    QProcess server_;
};

}  // namespace Ombry::Testing
