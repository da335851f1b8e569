/*
 * Checks where the runtime folder lies for given environment values. Each test puts
 * VariableForTest guards on the stack before it asks RuntimeFolder, so the lookup sees the values
 * set here. The guards restore the process environment when their scope closes, even after a
 * failed expectation.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/RuntimeFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or unsets it) for one test and puts it back after.
class VariableForTest {
  public:
    VariableForTest(const char* name, const char* value) : name_(name) {
        // Copied into a string before setenv or unsetenv, which may invalidate getenv's pointer. A
        // variable that was unset leaves previous_ empty, distinct from one set to "".
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~VariableForTest() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    VariableForTest(const VariableForTest&) = delete;
    VariableForTest& operator=(const VariableForTest&) = delete;

  private:
    // Borrowed, so the name must outlive the guard; the tests pass string literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(RuntimeFolderTest, TheSessionsFolderIsAnAbsoluteXdgRuntimeDirOnly) {
    const struct {
        const char* value;
        std::optional<fs::path> session;
    } cases[] = {{"/run/user/4242", fs::path("/run/user/4242")},
                 {nullptr, std::nullopt},
                 {"", std::nullopt},
                 {"run/user/4242", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const VariableForTest runtime("XDG_RUNTIME_DIR", c.value);
        EXPECT_EQ(OmbryCommon::RuntimeFolder::session(), c.session);
    }
}

TEST(RuntimeFolderTest, OmbrysFolderIsInsideTheSessionsOrElsePerUserInTheTemporaryFolder) {
    {
        // The inner block restores XDG_RUNTIME_DIR before the next guard saves and replaces it.
        const VariableForTest runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(OmbryCommon::RuntimeFolder::path(), fs::path("/run/user/4242/ombry"));
    }
    const VariableForTest runtime("XDG_RUNTIME_DIR", "relative/run");
    // For effective user 1000 the expected folder is /var/tmp/ombry-1000.
    const VariableForTest temporary("TMPDIR", "/var/tmp");
    EXPECT_EQ(OmbryCommon::RuntimeFolder::path(),
              fs::path("/var/tmp") / ("ombry-" + std::to_string(::geteuid())));
}

}  // namespace
