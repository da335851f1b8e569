/*
 * Gives each test its own PAM configuration folder, a checker script that accepts one password,
 * and an asio executor to run authentications on. start() queues a coroutine that puts its context
 * or AuthError into a promise, run() starts the one thread that drives the executor, and finish()
 * waits for the result on the test's thread. ScriptedPrompt stands in for the person and is called
 * while the authentication runs, so what it records is shared between threads. A test writes a
 * service file first, and TearDown stops the thread before it deletes the folder.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "VarekSecurity/auth/SystemAuthenticator.h"
#include "platform/async/Task.h"

// Real PAM stacks of the test's own, in a private configuration folder, and a prompt the test
// scripts.
namespace VarekSecurity::Testing::Auth {

using namespace VarekSecurity;
using namespace std::chrono_literals;

// Upper bound for each timed wait. A passing test goes on as soon as its result is there.
inline constexpr auto deadline = 60s;
// Pasted into a single-quoted Python bytes literal in the checker script, so it must hold no quote
// or backslash.
inline constexpr const char* acceptedPassword = "correct horse battery";

// A prompt that answers, cancels or holds each question, and counts dismissals.
class ScriptedPrompt final : public PasswordPrompt {
  public:
    enum class Mode { answer, cancel, hold };

    explicit ScriptedPrompt(Mode mode, std::string password = acceptedPassword)
        : mode_(mode), password_(std::move(password)) {}

    // The dismissal callback is registered before the question is answered, cancelled or left
    // open, so a later dismissal is counted.
    void present(std::shared_ptr<PasswordRequest> request) override {
        request->onDismiss([this] { ++dismissed; });
        {
            // The test's thread reads these fields while the authentication may be running. The
            // lock ends with this block, so it is not held during the calls into the request or
            // the hook.
            std::lock_guard lock(mutex_);
            ++presented_;
            lastContent_ = request->content();
            held_ = request;
        }
        // In hold mode neither of these two lines applies and the question stays open until
        // something else ends it.
        if (mode_ == Mode::answer) request->answer(password_);
        if (mode_ == Mode::cancel) request->cancel();
        if (afterPresent) afterPresent();
        changed_.notify_all();
    }

    // The question being held, once one arrives (nothing by the deadline).
    std::shared_ptr<PasswordRequest> waitForQuestion() {
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first wait, so a question that came earlier is
        // returned at once. If time runs out, held_ is still null and null is returned.
        changed_.wait_for(lock, deadline, [this] { return held_ != nullptr; });
        return held_;
    }
    int presented() {
        std::lock_guard lock(mutex_);
        return presented_;
    }
    PasswordRequest::Content lastContent() {
        std::lock_guard lock(mutex_);
        return lastContent_;
    }

    // Runs inside present(), after the answer or cancel. It is read without the lock, so set it
    // before the authentication starts.
    std::function<void()> afterPresent;
    // Atomic because the dismissal callback raises it without taking mutex_.
    std::atomic<int> dismissed{0};

  private:
    Mode mode_;
    std::string password_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int presented_ = 0;
    PasswordRequest::Content lastContent_;
    // Set in every mode, not just hold, and kept until the next question replaces it.
    std::shared_ptr<PasswordRequest> held_;
};

// What one authentication came to.
struct AuthResult {
    // Null whenever error is set. Both are empty when finish() gave up waiting.
    std::shared_ptr<AuthContext> context;
    std::optional<AuthError> error;
};

class PamFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // folder_ can take the name only after the call.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-pam-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Accepts exactly one password, handed over on standard input by pam_exec.
        checker_ = folder_ / "check-password";
        // pam_exec ends the password with a NUL byte, so the script compares what stands before
        // the first NUL with the accepted password and exits 0 or 1. The temporary stream closes
        // at the end of this statement, which leaves the script complete before it is run.
        std::ofstream(checker_) << "#!/usr/bin/python3\n"
                                   "import sys\n"
                                   "token = sys.stdin.buffer.read().split(b'\\0')[0]\n"
                                   "sys.exit(0 if token == b'"
                                << acceptedPassword << "' else 1)\n";
        // Adds the execute permission that pam_exec needs to start the script.
        std::filesystem::permissions(checker_, std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        // Without the guard io_.run() returns once its work is done. If the guard stayed, the join
        // below would never end.
        work_.reset();
        if (runner_.joinable()) runner_.join();
        // The task's strand belongs to the executor: it goes first.
        task = {};
        std::filesystem::remove_all(folder_);
    }

    // Opening the file truncates it, so a second call replaces the stack. The stream closes here,
    // before an authentication reads the file.
    void writeService(const std::string& stack) {
        std::ofstream(folder_ / PamConfiguration::defaultService) << stack;
    }
    // On success the first line skips one module, pam_deny, and lands on pam_permit. On failure
    // its result is ignored and pam_deny, being requisite, ends the stack.
    std::string acceptingStack() const {
        // A refused password falls through to pam_deny, as in the system's own stacks.
        return "auth [success=1 default=ignore] pam_exec.so expose_authtok quiet " +
               checker_.string() +
               "\n"
               "auth requisite pam_deny.so\n"
               "auth required pam_permit.so\n";
    }
    const std::filesystem::path& checkerPath() const { return checker_; }
    PamConfiguration configuration() const { return {PamConfiguration::defaultService, folder_}; }

    std::shared_ptr<SystemAuthenticator> authenticator(std::shared_ptr<PasswordPrompt> prompt) {
        return std::make_shared<SystemAuthenticator>(std::move(prompt), configuration());
    }

    // Starts an authentication as a task on the test's own executor; the executor runs on a
    // thread once `run` is called (so a test can cancel the task before it starts).
    std::future<AuthResult> start(std::shared_ptr<Authenticator> authenticator,
                                  AuthPolicy policy = AuthPolicy::deviceOwner) {
        // The coroutine holds its own reference, which keeps the promise alive after start() has
        // returned.
        auto promise = std::make_shared<std::promise<AuthResult>>();
        auto future = promise->get_future();
        // Kept in a member so that a test can cancel it. A second start() replaces the handle of
        // the first.
        task = OmbryAsync::Task::spawn(io_.get_executor(),
                                       authenticate(std::move(authenticator), policy, promise));
        return future;
    }
    // Call it at most once per test: assigning to a thread that is still joinable ends the
    // process.
    void run() {
        runner_ = std::thread([this] { io_.run(); });
    }
    AuthResult finish(std::future<AuthResult>& future) {
        // A test that has already called run() keeps its thread, and otherwise the queued work
        // starts here.
        if (!runner_.joinable()) run();
        if (future.wait_for(deadline) != std::future_status::ready) {
            // Records the failure without leaving the test. The empty result then also fails a
            // caller's check for a context or an error.
            ADD_FAILURE() << "the authentication did not end";
            return {};
        }
        return future.get();
    }
    AuthResult authenticateOnce(std::shared_ptr<Authenticator> authenticator,
                                AuthPolicy policy = AuthPolicy::deviceOwner) {
        auto future = start(std::move(authenticator), policy);
        return finish(future);
    }
    // Runs any awaitable to its end and returns its value. Unlike start(), it leaves `task` alone,
    // so task.cancel() does not reach this operation.
    template <typename T>
    T complete(OmbryAsync::Awaitable<T> operation) {
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        OmbryAsync::Task::spawn(io_.get_executor(), deliver(std::move(operation), promise));
        if (!runner_.joinable()) run();
        EXPECT_EQ(future.wait_for(deadline), std::future_status::ready);
        return future.get();
    }

    OmbryAsync::Task task;

  private:
    static OmbryAsync::Awaitable<void> authenticate(
        std::shared_ptr<Authenticator> authenticator, AuthPolicy policy,
        std::shared_ptr<std::promise<AuthResult>> promise) {
        try {
            auto authenticating = authenticator->authenticate(policy, "unlock the test");
            auto context = co_await std::move(authenticating);
            promise->set_value({context, std::nullopt});
        } catch (const AuthError& error) {
            // The error becomes part of the value, so future.get() returns it for comparison
            // instead of throwing it.
            promise->set_value({nullptr, error});
        }
    }
    template <typename T>
    static OmbryAsync::Awaitable<void> deliver(OmbryAsync::Awaitable<T> operation,
                                               std::shared_ptr<std::promise<T>> promise) {
        auto running = std::move(operation);
        promise->set_value(co_await std::move(running));
    }

    std::filesystem::path folder_;
    std::filesystem::path checker_;
    asio::io_context io_;
    // Keeps io_.run() from returning between operations. Tests call complete() several times in a
    // row, and the thread is not restarted for the later calls.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{
        asio::make_work_guard(io_)};
    std::thread runner_;
};

}  // namespace VarekSecurity::Testing::Auth
