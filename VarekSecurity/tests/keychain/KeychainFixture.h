#pragma once

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <memory>
#include <string>
#include <vector>

#include "common/Locked.h"
#include "platform/keychain/testing/TestKeyring.h"
#include "VarekSecurity/keychain/KeychainLog.h"
#include "VarekSecurity/keychain/SecureStore.h"
#include "VarekSecurity/keychain/SystemKeychainBackend.h"

namespace VarekSecurity::Testing::Keychain {

using namespace VarekSecurity;

inline constexpr const char* testGroup = "ABCDE12345.com.vareklab.ombry.test";

// A test on the private keyring. Every account and secret a test names is remembered, and no
// keychain log line written during the test may contain one of them.
class KeychainFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        OmbryKeychain::Testing::TestKeyring::shared();
        KeychainLog::observe([this](std::string_view line) {
            lines_.withLock([&](auto& lines) { lines.emplace_back(line); });
        });
    }

    void TearDown() override {
        KeychainLog::observe({});
        for (const auto& line : logLines()) {
            for (const auto& text : private_) {
                EXPECT_EQ(line.find(text), std::string::npos) << "a log line shows " << text;
            }
        }
    }

    // A service of this test's own, so tests never see each other's items.
    std::string service() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("test.") + info->test_suite_name() + "." + info->name();
    }

    KeychainItemKey key(const std::string& account) {
        private_.push_back(account);
        return {service(), account, testGroup};
    }

    Secret secret(const std::string& text) {
        private_.push_back(text);
        return Secret(std::string_view(text));
    }

    std::vector<std::string> logLines() {
        return lines_.withLock([](auto& lines) { return lines; });
    }

    // Runs an asynchronous operation to its end on an executor of the test's own.
    template <typename T>
    T await(asio::awaitable<T> operation) {
        asio::io_context context;
        if constexpr (std::is_void_v<T>) {
            auto future = asio::co_spawn(context, std::move(operation), asio::use_future);
            context.run();
            future.get();
        } else {
            auto future = asio::co_spawn(context, carried(std::move(operation)), asio::use_future);
            context.run();
            return std::move(*future.get());
        }
    }

    std::shared_ptr<const KeychainBackend> backend = std::make_shared<SystemKeychainBackend>();
    SecureStore store{backend};
    SecureStore::Blocking blocking = store.blocking();

  private:
    // The result in an optional: a future needs a default value, which a result may lack.
    template <typename T>
    static asio::awaitable<std::optional<T>> carried(asio::awaitable<T> operation) {
        co_return std::optional<T>(co_await std::move(operation));
    }

    OmbryCommon::Locked<std::vector<std::string>> lines_;
    std::vector<std::string> private_;
};

// Expects the call to throw exactly this keychain error.
template <typename Call>
void expectKeychainError(Call&& call, const KeychainError& expected) {
    try {
        call();
        ADD_FAILURE() << "no error; expected " << expected.description();
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, expected) << error.description();
    }
}

}  // namespace VarekSecurity::Testing::Keychain
