#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "app/persistent/PersistentTerminalController.h"
#include "app/persistent/TicketReservation.h"

using namespace Ombry;
using Case = PersistentTerminalController::FailureCase;

namespace {

std::optional<Case> reserveFailure(const std::string& folder) {
    try {
        TicketReservation reservation(folder);
        return std::nullopt;
    } catch (const PersistentTerminalController::Failure& failure) {
        return failure.failureCase();
    }
}

std::string lockPath(const QTemporaryDir& folder) {
    return folder.path().toStdString() + "/" + TicketReservation::lockFileName;
}

}  // namespace

// The lock is taken without waiting: a second reservation fails at once while the first holds
// it, and succeeds once it is released. The file is made 0600.
TEST(TicketReservationTest, OneHolderAtATime) {
    QTemporaryDir folder;
    {
        TicketReservation first(folder.path().toStdString());
        EXPECT_EQ(reserveFailure(folder.path().toStdString()), Case::unavailable);
        struct stat status {};
        ASSERT_EQ(::stat(lockPath(folder).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(reserveFailure(folder.path().toStdString()), std::nullopt);
}

// Another process holding the lock (flock in a helper) makes a reservation fail at once, and
// the lock is free again once the helper is gone (its command does not inherit the lock).
TEST(TicketReservationTest, HelperHoldingTheLockRefusesAtOnce) {
    QTemporaryDir folder;
    { TicketReservation made(folder.path().toStdString()); }
    QProcess helper;
    helper.start(QStringLiteral("flock"),
                 {QStringLiteral("--close"), QString::fromStdString(lockPath(folder)),
                  QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
    ASSERT_TRUE(helper.waitForReadyRead(15000));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(reserveFailure(folder.path().toStdString()), Case::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    helper.kill();
    helper.waitForFinished(15000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (reserveFailure(folder.path().toStdString()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reserveFailure(folder.path().toStdString()), std::nullopt);
}

// A lock file that is a symbolic link, has other permission bits, a second hard link or another
// owner is refused and left as it is.
TEST(TicketReservationTest, UnsafeLockFilesAreRefusedAndNotRepaired) {
    const struct {
        const char* name;
        std::function<void(const std::string& lock, const std::string& folder)> spoil;
    } cases[] = {
        {"symbolic link",
         [](const std::string& lock, const std::string& folder) {
             ::close(::open((folder + "/target").c_str(), O_CREAT | O_WRONLY, 0600));
             ::symlink((folder + "/target").c_str(), lock.c_str());
         }},
        {"mode 0644",
         [](const std::string& lock, const std::string&) {
             ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
             ::chmod(lock.c_str(), 0644);
         }},
        {"second link",
         [](const std::string& lock, const std::string& folder) {
             ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
             ::link(lock.c_str(), (folder + "/again").c_str());
         }},
        {"a folder",
         [](const std::string& lock, const std::string&) { ::mkdir(lock.c_str(), 0700); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const std::string lock = lockPath(folder);
        row.spoil(lock, folder.path().toStdString());
        struct stat before {};
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
        EXPECT_EQ(reserveFailure(folder.path().toStdString()), Case::unavailable);
        struct stat after {};
        ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_nlink, after.st_nlink);
    }
    if (::geteuid() == 0) {
        QTemporaryDir folder;
        const std::string lock = lockPath(folder);
        ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
        ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
        EXPECT_EQ(reserveFailure(folder.path().toStdString()), Case::unavailable);
    }
}
