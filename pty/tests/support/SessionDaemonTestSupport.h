#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace TermPTY::Testing::Daemon {

// A private temporary folder, removed with everything in it at the end of the test.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Both ends of a pipe, closed at the end of the test unless closed before.
class TestPipe {
  public:
    TestPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
        }
        read_ = ends[0];
        write_ = ends[1];
    }
    ~TestPipe() {
        closeRead();
        closeWrite();
    }
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;

    int readEnd() const { return read_; }
    int writeEnd() const { return write_; }
    void closeRead() { close(std::exchange(read_, -1)); }
    void closeWrite() { close(std::exchange(write_, -1)); }

  private:
    static void close(int descriptor) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    int read_ = -1;
    int write_ = -1;
};

inline bool runningAsRoot() {
    return geteuid() == 0;
}

// A user id other than ours, for ownership tests that need root to set up.
inline constexpr uid_t otherUser = 65534;

}  // namespace TermPTY::Testing::Daemon
