// The name a pane is shown and spoken by, from what its workspace pane knows (the name the user
// gave it, the host it reaches, the folder its shell is in) and the title its program set.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "TermMux/workspace/PaneDisplayName.h"
#include "TermMux/workspace/WorkspacePane.h"

using OmbryLibrary::SSHTarget;
using TermMux::paneDisplayName;
using TermMux::WorkspacePane;

namespace {

// A session that is only where it is: a folder, or a remote host.
class PlacedSession final : public TermMux::PaneSession {
  public:
    PlacedSession(std::optional<std::string> directory, std::optional<SSHTarget> remote)
        : directory_(std::move(directory)), remote_(std::move(remote)) {}
    void start(ExitCallback, EventCallback) override {}
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return directory_; }
    const std::optional<SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

  private:
    std::optional<std::string> directory_;
    std::optional<SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

constexpr const char* home = "/home/someone";

}  // namespace

TEST(PaneDisplayNameTest, GivenNameThenTitleThenHostThenFolder) {
    const auto remote = SSHTarget::make("build.example.net", std::string("ci"), std::nullopt);
    ASSERT_TRUE(remote);
    ASSERT_EQ(remote->displayName(), "ci@build");
    const struct Case {
        std::optional<std::string> givenName;
        const char* title;
        std::optional<std::string> directory;
        bool isRemote;
        const char* expected;
    } cases[] = {
        // The name the user gave wins over everything; an empty one names nothing.
        {"build", "vim", "/srv", true, "build"},
        {"  spaced \t", "vim", "/srv", false, "  spaced \u27E6U+9\u27E7"},
        // A name from a saved layout file shows what would not show as itself escaped.
        {"prod\u202Edev", "vim", "/srv", false, "prod\u27E6U+202E\u27E7dev"},
        {"\u3164\u2800", "vim", "/srv", false, "\u27E6U+3164\u27E7\u27E6U+2800\u27E7"},
        {"", "vim", "/srv", false, "vim"},
        {"réseau ✓", "", std::nullopt, false, "réseau ✓"},
        // The title, trimmed of spaces and tabs only; a bare "~" is no title.
        {std::nullopt, "  make test\t", "/srv", true, "make test"},
        {std::nullopt, "\nvim\n", "/srv", false, "\nvim\n"},
        {std::nullopt, " ~\t", "/srv/work", false, "work"},
        {std::nullopt, "~/src", "/srv/work", false, "~/src"},
        // Then the host of a remote pane, whatever folder it reports.
        {std::nullopt, "", "/srv/work", true, "ci@build"},
        // Then the folder's last name, the home folder as "~", the root as "/".
        {std::nullopt, "", "/srv/work/", false, "work"},
        {std::nullopt, "", "/srv//work/./", false, "work"},
        {std::nullopt, "", "/srv/work/..", false, "srv"},
        {std::nullopt, "", "/srv/données", false, "données"},
        {std::nullopt, "", home, false, "~"},
        {std::nullopt, "", "/home/someone/", false, "~"},
        {std::nullopt, "", "/home//someone", false, "~"},
        {std::nullopt, "", "/home/someone/src", false, "src"},
        {std::nullopt, "", "/home/someoneelse", false, "someoneelse"},
        {std::nullopt, "", "/", false, "/"},
        {std::nullopt, "", "//", false, "/"},
        {std::nullopt, "", "/..", false, "/"},
        // A shell that has not said where it is.
        {std::nullopt, "", std::nullopt, false, "Shell"},
        {std::nullopt, "~", "", false, "Shell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " | " + c.directory.value_or("(none)"));
        WorkspacePane pane(
            std::make_shared<PlacedSession>(c.directory, c.isRemote ? remote : std::nullopt));
        pane.customName = c.givenName;
        EXPECT_EQ(paneDisplayName(pane, c.title, home), c.expected);
    }
}

TEST(PaneDisplayNameTest, TheHomeFolderIsComparedCleaned) {
    WorkspacePane pane(std::make_shared<PlacedSession>("/home/someone", std::nullopt));
    EXPECT_EQ(paneDisplayName(pane, "", "/home/someone/"), "~");
    EXPECT_EQ(paneDisplayName(pane, "", "/home/./someone"), "~");
    EXPECT_EQ(paneDisplayName(pane, "", "/home"), "someone");
    EXPECT_EQ(paneDisplayName(pane, "", ""), "someone");  // no home folder known
}
