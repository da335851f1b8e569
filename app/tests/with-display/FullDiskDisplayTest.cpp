// The application on a full disk, as a person meets it: its configuration and data folders on a
// small file system that fills up once it runs (where the system lets a test own a mount
// namespace), or writes into them that fail with ENOSPC from a preloaded library (everywhere,
// so that a machine without user namespaces still runs this). The first split (which remembers its hint), the
// Window menu's Menu Bar Activity, a change in the settings window and commands in the shell go
// on without a crash; each store that could not write says so once, naming its folder and the
// cause; nothing on disk is left half written; once there is room again what waited is saved.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/MenuBarActivity.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/ApplicationRoot.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/WindowManager.h"
#include "app/window/StoreFailureNotice.h"
#include "app/window/TerminalWindow.h"
#include "common/testing/SmallFileSystem.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using OmbryLibrary::ConfigurationKey;
using Testing::keepPicture;
using Testing::onScreen;
using Testing::spinUntil;

constexpr const char* childSetting = "OMBRY_FULL_DISK_CHILD";
constexpr std::size_t smallBytes = 3 * 1024 * 1024;
constexpr auto patience = std::chrono::seconds(30);

// The disk of the child: a small file system it fills, or the preloaded library's switch.
class FullDisk {
  public:
    explicit FullDisk(fs::path small) : small_(std::move(small)) {
        switch_ = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "ombryFullDisk"));
    }
    // An empty text once the disk is there, else why not.
    std::string make() const {
        if (switch_) return fs::create_directories(small_) ? "" : "cannot make " + small_.string();
        return OmbryCommon::Testing::enterSmallFileSystem(small_, smallBytes);
    }
    void fill() const {
        if (switch_)
            switch_(1);
        else
            OmbryCommon::Testing::fillUp(small_ / "filler");
    }
    // The picture's name, told apart by the way the disk is full.
    std::string picture(const std::string& name) const {
        return switch_ ? name + "-preloaded" : name;
    }
    void free() const {
        if (switch_)
            switch_(0);
        else
            fs::remove(small_ / "filler");
    }

  private:
    fs::path small_;
    void (*switch_)(int) = nullptr;
};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in the folder other than the ones expected: temporary siblings and recovery copies a
// write left behind.
std::vector<std::string> leftBehind(const fs::path& folder, const std::vector<std::string>& own) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (std::find(own.begin(), own.end(), name) == own.end()) others.push_back(name);
    }
    return others;
}

QString toastOf(TerminalWindow* window) {
    return window->content()->focused()->toastText();
}

// The focused pane's toast goes as when its time is up.
void hideToast(TerminalWindow* window) {
    PaneView* pane = window->content()->focused();
    for (auto* label : pane->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->isVisible() && label->text() == pane->toastText()) label->hide();
}

QAction* menuRow(TerminalWindow* window, const QString& menu, const QString& row) {
    for (QAction* top : window->tabGroup()->menuBar()->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != menu) continue;
        Q_EMIT top->menu()->aboutToShow();
        for (QAction* item : top->menu()->actions())
            if (item->text().remove(QLatin1Char('&')) == row) return item;
    }
    return nullptr;
}

// Typed into the window's focused pane, as on its keyboard.
void typeLine(TerminalWindow* window, const std::string& text) {
    QWidget* surface = window->content()->focused()->surface();
    QTest::keyClicks(surface, QString::fromStdString(text));
    QTest::keyClick(surface, Qt::Key_Return);
}

bool recorded(ApplicationHistoryFeed& history, const std::string& command) {
    for (const auto& entry : history.feed().entriesOrMemory(100))
        if (entry.command == command) return true;
    return false;
}

TEST(FullDiskDisplayTest, InChildTheApplicationGoesOnAndSaysSoOnce) {
    const std::string root = OmbryKeychain::Testing::childSetting(childSetting);
    if (root.empty()) GTEST_SKIP() << "runs as a child of TheApplicationGoesOnAndSaysSoOnce";
    const fs::path small = fs::path(root) / "small";
    const FullDisk disk(small);
    // Before any thread: a namespace is this process's alone.
    ASSERT_EQ(disk.make(), "");
    const fs::path config = small / "config" / "ombry";
    const fs::path data = small / "data";
    fs::create_directories(config);
    fs::create_directories(data);
    fs::permissions(small / "config", fs::perms::owner_all);
    fs::permissions(config, fs::perms::owner_all);
    fs::permissions(data, fs::perms::owner_all);
    Testing::qtApp();
    // After the test program's own folders were set: the application's are on the small disk.
    ::setenv("OMBRY_CONFIG", (config / "ombry.toml").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (small / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_EQ(AppDefaults::shared().file(), config / "defaults.json");
    ASSERT_FALSE(AppDefaults::configurationProblem());

    Testing::WindowManager manager;
    ASSERT_TRUE(manager.up) << manager.log;
    auto services = std::make_unique<ApplicationRoot>();
    ApplicationRoot& application = *services;
    AppDelegate delegate(std::move(services));
    installTerminalPaneFactory(delegate.tabServices(), delegate.highlights(),
                               delegate.paneEffects(), delegate.sessionServices(),
                               delegate.history(), delegate.commandLibrary(), nullptr,
                               delegate.secureState());
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return window->content()->focused()->model().atPrompt; }, patience));
    ApplicationHistoryFeed& history = *application.history();
    ASSERT_TRUE(spinUntil([&] { return history.feed().isStoreOpen(); }, patience))
        << history.feed().statusMessage();
    ASSERT_TRUE(spinUntil([&] { return window->content()->focused()->surfaceHasFocus(); }));
    typeLine(window, "echo before");
    ASSERT_TRUE(spinUntil([&] { return recorded(history, "echo before"); }, patience));
    history.feed().waitForPendingRecords();

    // The disk fills up.
    const auto defaultsBefore = contents(config / "defaults.json");
    const auto settingsBefore = contents(config / "ombry.toml");
    ASSERT_FALSE(defaultsBefore.empty());
    disk.fill();

    const std::string defaultsSentence =
        "Ombry's settings could not be saved in \u201C" + config.string() +
        "\u201D: No space left on device. Your changes stay in force and are saved once the "
        "folder can be written again.";
    // The first split of this user remembers that its hint was shown.
    ASSERT_FALSE(AppDefaults::shared().boolean("layout.arrangeHintShown").value_or(false));
    QTest::keyClick(window->content()->focused()->surface(), Qt::Key_D,
                    Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return window->content()->panes().size() == 2u; }));
    EXPECT_TRUE(AppDefaults::shared().boolean("layout.arrangeHintShown").value_or(false));
    // The hint first, then the sentence, on the new pane: a toast, which takes no keys.
    EXPECT_TRUE(toastOf(window).endsWith(QStringLiteral(" rearranges panes")))
        << toastOf(window).toStdString();
    ASSERT_TRUE(spinUntil([&] { return toastOf(window).toStdString() == defaultsSentence; },
                          patience))
        << toastOf(window).toStdString();
    EXPECT_EQ(window->attachedSheet(), nullptr);
    keepPicture(onScreen(window->tabGroup()), disk.picture("full-disk-split"));

    // Window > Menu Bar Activity, twice: the setting follows, nothing more is said.
    QAction* activity = menuRow(window, QStringLiteral("Window"), QStringLiteral("Menu Bar Activity"));
    ASSERT_NE(activity, nullptr);
    const auto shown = [&] {
        return AppDefaults::shared().boolean(MenuBarActivity::enabledKey) == true;
    };
    const bool activityWas = shown();
    activity->trigger();
    EXPECT_EQ(shown(), !activityWas);
    EXPECT_EQ(application.menuBarActivity().isTimerRunning(), !activityWas);
    activity->trigger();
    EXPECT_EQ(shown(), activityWas);
    hideToast(window);
    Testing::spinFor(std::chrono::milliseconds(2 * StoreFailureNotice::waitingStep));
    EXPECT_EQ(toastOf(window), QString()) << "said again";

    // A change in the settings window: refused, said in the window, the box as it was.
    ConfigurationWindow& settings = application.settingsWindow();
    settings.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    auto* copyOnSelect = qobject_cast<QCheckBox*>(settings.control(ConfigurationKey::copyOnSelect));
    ASSERT_NE(copyOnSelect, nullptr);
    const bool copyWas = copyOnSelect->isChecked();
    QTest::mouseClick(copyOnSelect, Qt::LeftButton, {}, QPoint(8, copyOnSelect->height() / 2));
    const std::string settingsSentence =
        "The settings could not be saved in \u201C" + config.string() +
        "\u201D: No space left on device. The file is unchanged and the settings stay as they "
        "were.";
    ASSERT_TRUE(spinUntil([&] { return !settings.warningLine()->isHidden(); }));
    // The watch's reload of the unchanged file does not take the sentence away.
    Testing::spinFor(std::chrono::milliseconds(1500));
    EXPECT_FALSE(settings.warningLine()->isHidden());
    EXPECT_EQ(settings.warningDetail()->text().toStdString(), settingsSentence);
    EXPECT_EQ(copyOnSelect->isChecked(), copyWas);
    keepPicture(onScreen(&settings), disk.picture("full-disk-settings"));
    settings.close();

    // Commands: each is kept and read back; the history says once that it waits in memory.
    window->makeKeyAndOrderFront();
    window->content()->focused()->focusSurface();
    ASSERT_TRUE(spinUntil([&] { return window->content()->focused()->model().atPrompt; }, patience));
    for (int index = 1; index <= 5; ++index) {
        typeLine(window, "echo full " + std::to_string(index));
        ASSERT_TRUE(spinUntil([&] { return recorded(history, "echo full " + std::to_string(index)); },
                              patience));
    }
    // Every key typed reached the shell: each command was recorded whole. The history's
    // sentence waits for the toast before it, then shows once.
    ASSERT_TRUE(spinUntil(
        [&] { return toastOf(window).startsWith(QStringLiteral("The command history")); },
        patience))
        << toastOf(window).toStdString();
    const QString told = toastOf(window);
    EXPECT_TRUE(told.startsWith(QStringLiteral("The command history could not be saved in \u201C") +
                                QString::fromStdString(data.string())))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral(": No space left on device. New commands stay in memory")))
        << told.toStdString();
    keepPicture(onScreen(window->tabGroup()), disk.picture("full-disk-commands"));
    hideToast(window);
    typeLine(window, "echo full 6");
    ASSERT_TRUE(spinUntil([&] { return recorded(history, "echo full 6"); }, patience));
    Testing::spinFor(std::chrono::milliseconds(2 * StoreFailureNotice::waitingStep));
    EXPECT_EQ(toastOf(window), QString()) << "said again";
    EXPECT_EQ(window->attachedSheet(), nullptr);

    // Nothing written half: the files hold what they held, nothing is left beside them.
    EXPECT_EQ(contents(config / "defaults.json"), defaultsBefore);
    EXPECT_EQ(contents(config / "ombry.toml"), settingsBefore);
    EXPECT_EQ(leftBehind(config, {"defaults.json", "ombry.toml"}), std::vector<std::string>{});

    // Room again: what waited is saved by the retry, without a word.
    disk.free();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto saved = nlohmann::json::parse(contents(config / "defaults.json"), nullptr,
                                                     false);
            return saved.is_object() && saved.value("layout.arrangeHintShown", false);
        },
        patience));
    ASSERT_TRUE(spinUntil([&] { return !history.feed().statusMessage().starts_with("History could not"); },
                          patience))
        << history.feed().statusMessage();
    EXPECT_EQ(window->attachedSheet(), nullptr);

    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    Testing::spinFor(std::chrono::milliseconds(200));
    delegate.applicationWillTerminate();
    delegate.tabServices().stopMakingPanes();
}

TEST(FullDiskDisplayTest, TheApplicationGoesOnAndSaysSoOnce) {
    OmbryKeychain::Testing::TestKeyring::shared();
    const struct {
        const char* way;
        bool preloaded;
    } ways[] = {{"a small file system that fills up", false},
                {"writes that fail with ENOSPC", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const auto root =
            fs::temp_directory_path() / ("ombry-full-disk-" + std::to_string(::getpid()));
        fs::create_directories(root / "home");
        std::vector<std::pair<std::string, std::string>> environment = {
            {childSetting, root.string()},
            {"HOME", (root / "home").string()},
            {"SHELL", "/bin/bash"}};
        if (way.preloaded) {
            environment.emplace_back("LD_PRELOAD", OMBRY_FULL_DISK_SHIM);
            environment.emplace_back("OMBRY_FULL_DISK_FOLDERS",
                                     (root / "small" / "config").string() + ":" +
                                         (root / "small" / "data").string());
        }
        const auto run = OmbryKeychain::Testing::runSelf(
            "FullDiskDisplayTest.InChildTheApplicationGoesOnAndSaysSoOnce", environment, true);
        fs::remove_all(root);
        if (!way.preloaded && (run.output.find("no user namespace") != std::string::npos ||
                               run.output.find("no tmpfs") != std::string::npos)) {
            std::printf("%s: skipped, this system allows no user namespaces\n", way.way);
            continue;
        }
        EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace Ombry
