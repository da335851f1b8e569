#pragma once

#include <string>
#include <utility>
#include <vector>

// A keyring of the test's own: a private session bus (dbus-run-session, starting none of the
// machine's services) with an unlocked keyring daemon on it, in a private temporary home, so tests never reach the user's keyring.
namespace OmbryKeychain::Testing {

class TestKeyring final {
  public:
    // The keyring of this process, started on first use. It points this process's session bus
    // and runtime folder at it. A child started by runSelf with shareKeyring uses its parent's
    // keyring instead of starting one.
    static TestKeyring& shared();

    // Locks the default keyring (there is no way back in this process).
    void lock();

    const std::string& runtimeDirectory() const { return runtime_; }

    TestKeyring(const TestKeyring&) = delete;
    ~TestKeyring();

  private:
    TestKeyring();
    std::string root_;
    std::string runtime_;
    int group_ = -1;
};

// What a child run of this test program gave back.
struct ChildRun {
    int exitStatus = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs this test program again with only the named test and the extra environment, waits for
// it and collects its output. With shareKeyring the child uses this process's keyring.
ChildRun runSelf(const std::string& testName,
                 const std::vector<std::pair<std::string, std::string>>& environment,
                 bool shareKeyring);

// Starts the same child without waiting; finish collects it.
struct StartedChild {
    int pid = -1;
    int outputDescriptor = -1;
    int errorDescriptor = -1;
};
StartedChild startSelf(const std::string& testName,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       bool shareKeyring);
ChildRun finish(StartedChild child);

// The value of an environment variable set for a child run, or an empty text.
std::string childSetting(const char* name);

}  // namespace OmbryKeychain::Testing
