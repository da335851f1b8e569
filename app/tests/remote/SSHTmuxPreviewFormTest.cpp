// The tmux preview's form, offscreen: which selections build (the enablement of "Preview"), which
// saved profiles are offered and how they are titled, and the form sheet's buttons, keys and
// answers, kept as a picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/remote/SSHTmuxPreviewAlert.h"
#include "app/remote/SSHTmuxPreviewForm.h"
#include "app/remote/SSHTmuxPreviewPanel.h"
#include "app/remote/SSHTmuxPreviewSelection.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/window/TerminalWindow.h"

namespace {

using Ombry::SSHTmuxPreviewAlert;
using Ombry::SSHTmuxPreviewForm;
using Ombry::SSHTmuxPreviewPanel;
using Ombry::SSHTmuxPreviewSelection;
using OmbryLibrary::HostProfile;
using Case = Ombry::SSHTmuxPreviewSelectionFailureCase;

// Sets the destination and leaves every other field at HostProfile's defaults. Those defaults make
// a profile that builds, as the rows for `good` below show, so a test can spoil one field and know
// that this field is the cause.
HostProfile profile(const std::string& destination) {
    HostProfile made;
    made.destination = destination;
    return made;
}

// Turns make's return-or-throw into a value that a table can compare: nullopt means the selection
// was built, otherwise the case carried by the failure. An exception of another type is not caught
// here and fails the test.
std::optional<Case> failureOf(const std::optional<HostProfile>& chosen, const std::string& typed) {
    try {
        SSHTmuxPreviewSelection::make(chosen, typed);
        return std::nullopt;
    } catch (const SSHTmuxPreviewSelection::Failure& failure) {
        return failure.failureCase();
    }
}

TEST(SSHTmuxPreviewSelection, BuildsExactlyForAnSSHProfileAndAnAcceptableName) {
    // Each of the next three profiles differs from a usable one in a single field, and each is
    // paired below with the acceptable name "work", so invalidProfile must come from that field.
    HostProfile mosh = profile("mosh.example");
    mosh.transport = HostProfile::Transport::mosh;
    HostProfile portZero = profile("zero.example");
    portZero.port = 0;
    // The session name saved in the profile is checked too, although "work" is typed. The failure
    // is then counted against the profile, not against the typed name.
    HostProfile badSavedSession = profile("saved.example");
    badSavedSession.tmuxSession = "has space";
    const HostProfile good = profile("box.example");
    struct Row {
        std::optional<HostProfile> chosen;
        std::string typed;
        std::optional<Case> expected;
    };
    // The rows with 64 and 65 letters mark the length limit from both sides. The accented letter
    // is refused although it is a letter, while capitals, digits, underscore and hyphen pass.
    const Row rows[] = {
        {std::nullopt, "work", Case::profileRequired},
        {mosh, "work", Case::invalidProfile},
        {portZero, "work", Case::invalidProfile},
        {badSavedSession, "work", Case::invalidProfile},
        {good, "", Case::invalidSession},
        {good, "has space", Case::invalidSession},
        {good, "has.point", Case::invalidSession},
        {good, " work", Case::invalidSession},  // not trimmed
        {good, std::string(65, 'a'), Case::invalidSession},
        {good, "caf\u00E9", Case::invalidSession},
        {good, "Work_2-b", std::nullopt},
        {good, std::string(64, 'a'), std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(failureOf(row.chosen, row.typed), row.expected) << row.typed;
}

// The saved session "main" and the typed "work" differ on purpose: the profile must come back
// still holding "main", with "work" kept beside it, so neither name overwrites the other.
TEST(SSHTmuxPreviewSelection, KeepsTheProfileAsSavedAndTheNameAsTyped) {
    HostProfile saved = profile("box.example");
    saved.tmuxSession = "main";
    const auto selection = SSHTmuxPreviewSelection::make(saved, "work");
    EXPECT_EQ(selection.profile, saved);
    EXPECT_EQ(selection.session, "work");
}

// Five profiles go in and three are offered: the mosh one and the one with port 0 are left out,
// and the rest keep their order.
TEST(SSHTmuxPreviewForm, OffersValidSSHProfilesInOrderWithTheirTitles) {
    // Qt needs its application object before the first widget is constructed, so this comes before
    // the form.
    Ombry::Testing::qtApp();
    HostProfile named = profile("a.example");
    named.displayName = "Build box";
    // The display name is present but empty, which must be titled like a missing one: the
    // destination alone, without the dot that joins "Build box" to its destination.
    HostProfile emptyName = profile("b.example");
    emptyName.displayName = "";
    HostProfile mosh = profile("c.example");
    mosh.transport = HostProfile::Transport::mosh;
    HostProfile portZero = profile("d.example");
    portZero.port = 0;
    HostProfile savedSession = profile("e.example");
    savedSession.tmuxSession = "main";
    SSHTmuxPreviewForm form({named, emptyName, mosh, portZero, savedSession});

    ASSERT_EQ(form.profiles().size(), 3u);
    QStringList titles;
    for (int i = 0; i < form.profilePicker()->count(); ++i) titles << form.profilePicker()->itemText(i);
    EXPECT_EQ(titles, QStringList({"Choose a saved profile", "Build box \u00B7 a.example",
                                   "b.example", "e.example"}));
    EXPECT_EQ(form.profilePicker()->currentIndex(), 0);
    // Item 0 is the prompt and stands for no profile, so the form starts without a selection.
    EXPECT_FALSE(form.selectedProfile());
    // The prompt shifts the items by one: item 3 is the third offered profile, which was the fifth
    // one passed in.
    form.profilePicker()->setCurrentIndex(3);
    EXPECT_EQ(form.selectedProfile(), savedSession);
    EXPECT_EQ(form.profilePicker()->accessibleName(), "SSH profile");
    EXPECT_EQ(form.sessionField()->accessibleName(), "Exact session name");
}

TEST(SSHTmuxPreviewForm, PreviewIsEnabledExactlyWhenTheSelectionBuilds) {
    Ombry::Testing::qtApp();
    SSHTmuxPreviewForm form({profile("a.example")});
    // A new QPushButton starts enabled, so finding it disabled after setPreviewButton proves that
    // the form has already judged its empty fields.
    QPushButton preview;
    form.setPreviewButton(&preview);
    EXPECT_FALSE(preview.isEnabled());  // refreshed as soon as it is set
    struct Row {
        int item;
        QString typed;
        bool enabled;
    };
    // The rows run in order on one form, so they also test changes of state: 64 letters enable the
    // button, 65 disable it again, and the last row goes back to the prompt with a name that was
    // fine for item 1.
    const Row rows[] = {
        {0, "work", false}, {1, "", false},          {1, "a b", false},
        {1, "a.b", false},  {1, "Work_2-b", true},   {1, QString(64, 'x'), true},
        {1, QString(65, 'x'), false}, {1, "caf\u00E9", false}, {0, "work", false},
    };
    // Nothing asks the form to refresh here; the button has to follow the changes of the picker
    // and the field by themselves.
    for (const auto& row : rows) {
        form.profilePicker()->setCurrentIndex(row.item);
        form.sessionField()->setText(row.typed);
        EXPECT_EQ(preview.isEnabled(), row.enabled) << row.item << " " << row.typed.toStdString();
    }
}

// The panel with a private store, recording the alerts it shows and what it asks of ssh.
struct SSHTmuxPreviewPanelForm : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        // The services are replaced before any test calls show, so no test reaches a real ssh, the
        // user's own hosts file or the hosts window.
        auto& services = panel.services();
        // The reference return type is spelled out because a lambda would otherwise deduce a
        // value; the panel has to read the same store that the tests save into.
        services.store = [this]() -> OmbryLibrary::HostProfileStore& { return store; };
        // The completion callback is dropped, so no resolution arrives and a preview goes no
        // further than this request. Its destination is what the tests look at.
        services.resolve = [this](const std::string& destination, std::optional<std::int64_t>,
                                  std::function<void(SSHTmuxPreviewPanel::Resolution)>) {
            resolved.push_back(destination);
        };
        services.openHosts = [this] { ++hostsOpened; };
        services.alertShown = [this](SSHTmuxPreviewAlert& alert) { alerts.push_back(&alert); };
    }
    // Ends the alerts a test left open, then delivers the pending deferred deletions by hand,
    // since no event loop runs here. This happens while the panel and the store still exist,
    // because members are destroyed after TearDown.
    void TearDown() override {
        for (auto& alert : alerts)
            if (alert) alert->done(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList buttonsOf(SSHTmuxPreviewAlert* alert) const {
        return {alert->firstButton()->text(), alert->secondButton()->text()};
    }

    // Declared before the store, whose path is built from it: members are constructed in the order
    // of declaration.
    OmbryLibrary::Testing::TemporaryFolder folder{"tmux-preview-form"};
    OmbryLibrary::HostProfileStore store{folder.path / "ssh-hosts.json"};
    SSHTmuxPreviewPanel panel;
    // A QPointer becomes null when its alert is deleted, which lets TearDown skip alerts that are
    // already gone.
    std::vector<QPointer<SSHTmuxPreviewAlert>> alerts;
    std::vector<std::string> resolved;
    int hostsOpened = 0;
};

// The store is not empty, but its one profile uses mosh and cannot be offered, so the panel treats
// it like having no profile at all.
TEST_F(SSHTmuxPreviewPanelForm, WithoutAUsableProfileItOffersSSHHosts) {
    HostProfile mosh = profile("mosh.example");
    mosh.transport = HostProfile::Transport::mosh;
    store.save(mosh);
    panel.show();
    ASSERT_EQ(alerts.size(), 1u);
    auto* alert = alerts.front().data();
    EXPECT_EQ(alert->text(), "Preview tmux Session");
    EXPECT_EQ(alert->informativeText(), "Save an SSH profile in SSH Hosts before opening a preview.");
    EXPECT_EQ(buttonsOf(alert), QStringList({"Cancel", "Open SSH Hosts\u2026"}));
    // With nothing to choose from, the alert is a plain message and not a form with an empty list.
    EXPECT_EQ(alert->findChild<QComboBox*>(), nullptr);
    alert->secondButton()->click();
    EXPECT_EQ(hostsOpened, 1);
    EXPECT_FALSE(panel.isChoosing());
}

TEST_F(SSHTmuxPreviewPanelForm, AHostsFileThatCannotBeReadSaysWhy) {
    // A hand-written file in the wrong shape: a bare list instead of the versioned object.
    OmbryLibrary::Testing::writeFile(store.file(), R"([{"destination": "box.example"}])");
    panel.show();
    ASSERT_EQ(alerts.size(), 1u);
    auto* alert = alerts.front().data();
    // The store's own reason, with the full path, comes first, and the same advice as for an empty
    // store follows it.
    EXPECT_EQ(alert->informativeText().toStdString(),
              "The SSH hosts file " + store.file().string() +
                  " is not a valid list of hosts. Save an SSH profile in SSH Hosts before opening "
                  "a preview.");
    EXPECT_EQ(buttonsOf(alert), QStringList({"Cancel", "Open SSH Hosts\u2026"}));
    alert->firstButton()->click();
}

TEST_F(SSHTmuxPreviewPanelForm, OneFormAtATimeReturnOutsideTheNameAnswersNothingAndEscapeCancels) {
    store.save(profile("box.example"));
    panel.show();
    panel.show();  // the form is up
    ASSERT_EQ(alerts.size(), 1u);
    // Held as a QPointer because answering the alert may delete it while events are processed; the
    // check after the Return keys tests for null before asking whether it is visible.
    QPointer<SSHTmuxPreviewAlert> alert = alerts.front();
    EXPECT_TRUE(panel.isChoosing());
    EXPECT_EQ(alert->informativeText(), "Choose a saved SSH profile and enter the name of an "
                                        "existing tmux session. The preview is read-only.");
    EXPECT_EQ(buttonsOf(alert), QStringList({"Cancel", "Preview"}));
    EXPECT_FALSE(alert->secondButton()->isEnabled());
    auto* picker = alert->findChild<QComboBox*>();
    auto* field = alert->findChild<QLineEdit*>();
    ASSERT_TRUE(picker && field);
    picker->setCurrentIndex(1);
    // Typed key by key, so the button is enabled through the same path as a user's input.
    QTest::keyClicks(field, "work");
    EXPECT_TRUE(alert->secondButton()->isEnabled());
    alert->show();
    alert->grab();  // laid out before the picture
    Ombry::Testing::keepPicture(alert->grab().toImage(), "tmux-preview-form");

    // The selection is complete and Preview is enabled by now, so a Return that did press it would
    // show up as a closed form or a resolve request.
    QTest::keyClick(alert, Qt::Key_Return);
    QTest::keyClick(picker, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alert && alert->isVisible());
    EXPECT_TRUE(resolved.empty());
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_FALSE(panel.isChoosing());
    // The resolve request may come after the form has closed, so an empty list right after Escape
    // would prove little. Waiting gives a late request time to appear.
    Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(resolved.empty());
}

// Return in the name field presses Preview once the profile and the name make a selection.
TEST_F(SSHTmuxPreviewPanelForm, ReturnInTheNameFieldPressesPreviewOnceItCan) {
    store.save(profile("box.example"));
    panel.show();
    ASSERT_EQ(alerts.size(), 1u);
    QPointer<SSHTmuxPreviewAlert> alert = alerts.front();
    auto* picker = alert->findChild<QComboBox*>();
    auto* field = alert->findChild<QLineEdit*>();
    ASSERT_TRUE(picker && field);
    picker->setCurrentIndex(1);
    QTest::keyClick(field, Qt::Key_Return);  // no name yet: nothing to preview
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isChoosing());
    QTest::keyClicks(field, "work");
    QTest::keyClick(field, Qt::Key_Return);
    // The form closes within the key press itself, while the request to ssh may follow later and
    // has to be waited for.
    EXPECT_FALSE(panel.isChoosing());
    ASSERT_TRUE(Ombry::Testing::spinUntil([&] { return !resolved.empty(); }));
}

TEST_F(SSHTmuxPreviewPanelForm, PreviewHandsOverTheListedProfileAndTheTypedName) {
    HostProfile saved = profile("box.example");
    saved.tmuxSession = "main";
    store.save(saved);
    panel.show();
    ASSERT_EQ(alerts.size(), 1u);
    alerts.front()->findChild<QComboBox*>()->setCurrentIndex(1);
    // Setting the text must enable Preview as typing does, because click does nothing on a
    // disabled button.
    alerts.front()->findChild<QLineEdit*>()->setText("work");
    alerts.front()->secondButton()->click();
    EXPECT_FALSE(panel.isChoosing());
    ASSERT_TRUE(Ombry::Testing::spinUntil([&] { return !resolved.empty(); }));
    EXPECT_EQ(resolved, std::vector<std::string>({"box.example"}));
}

TEST_F(SSHTmuxPreviewPanelForm, NoFormOverTheKeyWindowsSheet) {
    // With a usable profile saved, the empty list of alerts below must be due to the sheet that is
    // already attached.
    store.save(profile("box.example"));
    // The key window is a terminal window of the workspace the panel goes over.
    Ombry::Testing::useEnginePanes();
    panel.services().workspace = &Ombry::Testing::testWorkspace();
    auto* window = Ombry::TerminalWindow::make(Ombry::TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {640, 400}));
    window->makeKeyAndOrderFront();
    // Some platforms do not activate windows, and without a key window the test has no subject.
    // The window is closed first because GTEST_SKIP returns from the test at once.
    if (!Ombry::Testing::spinUntil([&] { return window->isKeyWindow(); },
                                   std::chrono::seconds(2))) {
        window->close();
        GTEST_SKIP() << "no window activation on this platform";
    }
    auto* sheet = new QWidget;  // the group takes it
    window->attachSheet(sheet);
    panel.show();
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(panel.isChoosing());
    // Detaching the first sheet frees the window, so the same call to show now succeeds and
    // attaches the form there.
    window->attachSheet(nullptr);
    panel.show();  // now a sheet on the key window
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(window->attachedSheet(), alerts.front().data());
    alerts.front()->firstButton()->click();
    // Cancel detaches the form during the click, leaving the window free for another sheet.
    EXPECT_EQ(window->attachedSheet(), nullptr);
    window->close();
}

}  // namespace
