// The Files model's actions on local folders and panes: open and preview of local entries,
// copies into the shown folder with keep-both names and the refusal of a folder dropped onto
// itself, typing cd and inserting a path at a prompt, and the beeps when nothing can be typed.
#include <gtest/gtest.h>

#include "OmbryLibrary/tests/files/FilesModelSupport.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Location = FilesModel::Location;
namespace fs = std::filesystem;

// A pane as the model sees it: what was pasted, expander resets and raises.
struct RecordingPrompt final : FilesPrompt {
    bool atPrompt() const override { return ready; }
    void interruptExpander() override { events.push_back("expander"); }
    void paste(const std::string& text) override { events.push_back("paste " + text); }
    void bringToFront() override { events.push_back("front"); }
    bool ready = true;
    std::vector<std::string> events;
};

struct LocalActions {
    LocalActions() : folder("ombry-files-actions"), harness(dependencies()) {}
    FilesModel::Dependencies dependencies() {
        FilesModel::Dependencies made;
        made.openFile = [this](const std::string& path) { opened.push_back(path); };
        made.beep = [this] { ++beeps; };
        return made;
    }
    void show(const fs::path& shown) {
        harness.model->follow(localPane(shown.string()));
        ASSERT_TRUE(harness.settles());
    }
    std::optional<FileRow> row(const std::string& name) const {
        for (const auto& row : harness.model->rows())
            if (row.name == name) return row;
        return std::nullopt;
    }

    TemporaryFolder folder;
    std::vector<std::string> opened;
    int beeps = 0;
    FilesModelHarness harness;
};

TEST(FilesModelActionsTest, OpensAndPreviewsLocalEntries) {
    LocalActions actions;
    writeFile(actions.folder.path / "notes.txt", "notes");
    fs::create_directory(actions.folder.path / "sub");
    actions.show(actions.folder.path);
    auto& model = *actions.harness.model;

    model.open(*actions.row("notes.txt"));
    EXPECT_EQ(actions.opened,
              std::vector<std::string>{(actions.folder.path / "notes.txt").string()});

    std::vector<std::optional<std::string>> previews;
    const auto keep = [&](std::optional<std::string> path) { previews.push_back(path); };
    model.previewURL(*actions.row("notes.txt"), keep);
    model.previewURL(*actions.row("sub"), keep);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0], (actions.folder.path / "notes.txt").string());
    EXPECT_EQ(previews[1], std::nullopt);
    // A local preview copies nothing.
    EXPECT_TRUE(fs::is_empty(*model.cacheDirectory()));

    // Opening a folder enters it and stops following the pane.
    model.open(*actions.row("sub"));
    EXPECT_EQ(model.location(), Location::local((actions.folder.path / "sub").string()));
    EXPECT_FALSE(model.followPane());
    // Downloads act only on remote folders.
    model.download(
        {FileRow{"notes.txt", (actions.folder.path / "notes.txt").string(), false, false, 5}});
    EXPECT_TRUE(model.transferItems().empty());
}

TEST(FilesModelActionsTest, CopiesIntoTheShownFolderAndRefusesAFolderIntoItself) {
    LocalActions actions;
    const auto shown = actions.folder.path / "shown";
    writeFile(shown / "report.pdf", "mine");
    writeFile(actions.folder.path / "outside" / "report.pdf", "theirs");
    writeFile(shown / "project" / "main.c", "int main;");
    actions.show(shown);
    auto& model = *actions.harness.model;

    model.upload({(actions.folder.path / "outside" / "report.pdf").string(),
                  (actions.folder.path / "outside").string()},
                 model.location());
    ASSERT_TRUE(
        actions.harness.main.drainUntil([&] { return actions.row("outside").has_value(); }));
    EXPECT_TRUE(actions.row("report 2.pdf"));
    EXPECT_EQ(contentsOf(shown / "report.pdf"), "mine");
    EXPECT_EQ(contentsOf(shown / "outside" / "report.pdf"), "theirs");
    EXPECT_FALSE(model.error());

    // A folder dropped onto the listing of one of its own subfolders: refused with a message that
    // stays up after the refresh, and nothing is made or overwritten.
    model.navigate((shown / "project").string());
    ASSERT_TRUE(actions.harness.settles());
    model.upload({shown.string(), (actions.folder.path / "outside" / "report.pdf").string()},
                 model.location());
    ASSERT_TRUE(actions.harness.settles());
    ASSERT_TRUE(model.error());
    EXPECT_EQ(*model.error(), "shown cannot be copied into itself or one of its own folders.");
    EXPECT_FALSE(fs::exists(shown / "project" / "shown"));
    EXPECT_EQ(contentsOf(shown / "project" / "report.pdf"), "theirs");  // the rest still copied
    EXPECT_EQ(contentsOf(shown / "project" / "main.c"), "int main;");

    // A copy into a folder no longer shown reports nothing there and refreshes nothing.
    model.navigate(shown.string());
    ASSERT_TRUE(actions.harness.settles());
    model.upload({shown.string()}, Location::local((shown / "project").string()));
    EXPECT_FALSE(model.error());
    // Nothing happens for an unavailable destination.
    model.upload({shown.string()}, Location::unavailable("x"));
    EXPECT_FALSE(fs::exists(shown / "project" / "shown"));
}

TEST(FilesModelActionsTest, TypesCDAtAPromptAndBeepsOtherwise) {
    LocalActions actions;
    const auto quoted = actions.folder.path / "it's here";
    fs::create_directories(quoted);
    auto& model = *actions.harness.model;
    RecordingPrompt pane;

    model.typeCD(&pane);  // nothing shown yet
    EXPECT_EQ(actions.beeps, 1);
    actions.show(quoted);
    model.typeCD(nullptr);
    EXPECT_EQ(actions.beeps, 2);
    pane.ready = false;  // a command runs
    model.typeCD(&pane);
    EXPECT_EQ(actions.beeps, 3);
    EXPECT_TRUE(pane.events.empty());

    pane.ready = true;
    model.typeCD(&pane);
    EXPECT_EQ(actions.beeps, 3);
    const std::string command = "cd -- '" + actions.folder.path.string() + "/it'\\''s here'";
    EXPECT_EQ(pane.events, (std::vector<std::string>{"expander", "paste " + command, "front"}));

    pane.events.clear();
    FilesModel::insertPath(FileRow{"a b", "/srv/a b", false, false, std::nullopt}, &pane);
    FilesModel::insertPath(FileRow{"x", "/srv/x", false, false, std::nullopt}, nullptr);
    EXPECT_EQ(pane.events, (std::vector<std::string>{"expander", "paste '/srv/a b'"}));
}

}  // namespace
}  // namespace OmbryLibrary
