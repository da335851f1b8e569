// The SSH hosts window offscreen on a fixture ~/.ssh/config and a private store: search on each
// keystroke, sections and empty states, the add row, every route that opens a host (double
// click, Return, Connect, Open In) reaching a fake connector with its placement, a dirty draft
// saved before connecting, and the editor's presentations, visibility rules, validation
// messages and effective configuration. Pictures of the window and of the editor are kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>

#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/WindowFrameAutosave.h"
#include "app/remote/SSHHostEditor.h"
#include "app/remote/SSHHostsPanel.h"
#include "app/remote/SSHHostsView.h"
#include "app/tests/remote/SSHHostsFixture.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/WindowRemoteConnector.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::PortForward;
using Kind = RemoteConnector::Placement::Kind;

namespace {

// The tests drive the hosts window with synthetic key and mouse events and read the outcome back
// from the view, the panel's model and the store. The panel's connector is replaced by a recorder,
// so opening a host appends a profile and a placement kind to a vector instead of starting a
// session. A test writes its hosts first, then calls open(), because the list is read when the
// panel is shown. Connecting hides the window and keeps its view usable, while closing it drops
// the window and leaves the panel and its model, so a view pointer must be fetched again after a
// close.
struct Connection {
    HostProfile profile;
    Kind kind;
};

// The base set-up runs before the panel is built from its services, and tear-down goes the other
// way round: window, panel, then base. Keep that order when adding state, since the panel must not
// outlive what it was built from.
struct SSHHostsViewTest : Ombry::Testing::SSHHostsFixture {
    void SetUp() override {
        SSHHostsFixture::SetUp();
        panel = std::make_unique<SSHHostsPanel>(remote.connector, remote.panes, services);
        // The recorder keeps a copy of the profile as it was handed over, so later edits to the
        // draft or the store do not change what a test compares.
        panel->connector = [this](const HostProfile& profile,
                                  RemoteConnector::Placement placement) {
            connections.push_back({profile, placement.kind});
        };
    }
    void TearDown() override {
        // The window is null when a test did not open the panel or has already closed it.
        if (panel->window()) panel->window()->close();
        panel.reset();
        SSHHostsFixture::TearDown();
    }
    // Shows the panel and waits for its window to become visible. It can be called again after a
    // close, and then returns the view of the new window.
    SSHHostsView* open() {
        panel->show();
        auto* view = panel->window()->findChild<SSHHostsView*>();
        spinUntil([&] { return panel->window()->isVisible(); });
        return view;
    }
    // The list is a tree of two levels: sections on top, hosts below them with their destination
    // under Qt::UserRole. The result is in viewport coordinates. An unknown destination gives a
    // null rectangle, which the caller detects with isValid().
    QRect rectOf(SSHHostsView* view, const std::string& destination) {
        auto* list = view->list();
        for (int s = 0; s < list->topLevelItemCount(); ++s)
            for (int i = 0; i < list->topLevelItem(s)->childCount(); ++i) {
                auto* item = list->topLevelItem(s)->child(i);
                if (item->data(0, Qt::UserRole).toString().toStdString() == destination)
                    return list->visualItemRect(item);
            }
        return {};
    }
    // The events go to the viewport, because item views take the mouse there and the rectangle is
    // in its coordinates. A plain click comes first, as with a real mouse, so the row is selected
    // before the double click arrives. A failed assertion leaves this helper but not the calling
    // test.
    void doubleClick(SSHHostsView* view, const std::string& destination) {
        const QRect rect = rectOf(view, destination);
        ASSERT_TRUE(rect.isValid()) << destination;
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    SSHHostsModel& model() { return panel->model(); }
    // The count is the total since the test began, as the vector is not emptied between routes: a
    // test waits for 1, then 2, then 3. Reading connections.back() is valid once this has returned
    // true.
    bool connected(std::size_t count) {
        return spinUntil([&] { return connections.size() >= count; });
    }

    // Declared before the panel, which is built from its connector and panes, so that it is also
    // destroyed after it.
    Ombry::Testing::WindowRemoteConnector remote;
    std::unique_ptr<SSHHostsPanel> panel;
    std::vector<Connection> connections;
};

TEST_F(SSHHostsViewTest, WithoutHostsTheListAndTheDetailSayWhatToDo) {
    auto* view = open();
    EXPECT_EQ(view->emptyTitle()->text(), "No hosts");
    EXPECT_EQ(view->emptyDescription()->text(),
              "Hosts of ~/.ssh/config appear here. Add one below.");
    EXPECT_TRUE(view->emptyTitle()->isVisible());
    EXPECT_TRUE(view->selectHost()->isVisible());
    EXPECT_FALSE(view->note()->isVisible());
    EXPECT_FALSE(view->addButton()->isEnabled());
}

TEST_F(SSHHostsViewTest, SearchesOnEveryKeystrokeAndShowsOnlySectionsWithMatches) {
    // The Match block does not become a row. It is counted instead, and that count of 1 is what
    // the note under the list reports.
    writeConfig(
        "# front door\nHost web1\n  HostName 10.1.0.1\n  User deploy\n  Port 2222\n"
        "Host web2\nHost db\nMatch host x\n  User y\n");
    auto grouped = profile("node10");
    grouped.group = "rack10";
    grouped.tags = {"blue", "green"};
    grouped.environment = HostEnvironment::production();
    store->save(grouped);
    auto nine = profile("node9");
    nine.group = "rack9";
    store->save(nine);
    auto* view = open();
    // Groups sort by the number in their name: rack9 comes before rack10, although a plain string
    // comparison would put "rack10" first. Hosts that come from the config file alone follow in
    // their own section.
    EXPECT_EQ(view->shownSections(), (std::vector<std::string>{"rack9", "rack10", "SSH Config"}));
    EXPECT_TRUE(view->note()->isVisible());
    EXPECT_EQ(view->note()->text().toStdString(),
              "1 Match block(s): their hosts apply when you connect but cannot be listed.");
    view->search()->setFocus();
    // Each entry holds the text typed so far and the hosts expected at that point. The loop types
    // just the last character of the entry, so "web2" sends a single "2" to a field that already
    // reads "web", and the list narrows from two hosts to one.
    const std::vector<std::pair<const char*, std::vector<std::string>>> typed = {
        {"w", {"web1", "web2"}},
        {"we", {"web1", "web2"}},
        {"web", {"web1", "web2"}},
        {"web2", {"web2"}}};
    QString text;
    for (const auto& [key, expected] : typed) {
        QTest::keyClick(view->search(), key[std::strlen(key) - 1]);
        EXPECT_EQ(view->listedDestinations(), expected) << key;
    }
    EXPECT_EQ(view->shownSections(), std::vector<std::string>{"SSH Config"});
    // The search also looks at group names: "rack1" occurs in rack10, the group of node10, but not
    // in rack9, and in neither destination.
    view->search()->setText("rack1");
    EXPECT_EQ(view->listedDestinations(), std::vector<std::string>{"node10"});
    // A search without matches has its own title and hides the hint about adding hosts, which
    // belongs to the state with no hosts at all.
    view->search()->setText("zzzz");
    EXPECT_TRUE(view->listedDestinations().empty());
    EXPECT_EQ(view->emptyTitle()->text(), "No match");
    EXPECT_FALSE(view->emptyDescription()->isVisible());
    view->search()->clear();
    // Five hosts: web1, web2 and db from the config, node9 and node10 from the store.
    EXPECT_EQ(view->listedDestinations().size(), 5U);
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    Ombry::Testing::keepPicture(panel->window()->grab().toImage(), "ssh-hosts-window");
}

TEST_F(SSHHostsViewTest, EveryRouteReachesTheConnectorWithItsPlace) {
    // No terminal window (the split at the end needs none): those an earlier test of the process
    // left open are closed first.
    for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
    // Closing takes effect through the event loop, so the test waits until no window is left; one
    // still open would change where the split at the end goes.
    ASSERT_TRUE(
        Ombry::Testing::spinUntil([] { return Ombry::Testing::allTerminalWindows().isEmpty(); }));
    writeConfig("Host a\nHost b\n");
    auto* view = open();
    // Opening selects the first host by itself. The double click then goes to "b", so a connector
    // that merely used the initial selection would be caught.
    EXPECT_EQ(model().selection(), "a");
    doubleClick(view, "b");
    ASSERT_TRUE(connected(1));
    EXPECT_EQ(connections.back().profile.destination, "b");
    EXPECT_EQ(connections.back().kind, Kind::newTab);
    // The window is hidden after a connection, not destroyed: window() still answers, and the same
    // view is used again after the next show().
    EXPECT_FALSE(panel->window()->isVisible());

    panel->show();
    model().setSelection("a");
    // Return in the search field opens the model's selection. The previous connection was to "b",
    // so seeing "a" shows that the selection set just above was used.
    QTest::keyClick(view->search(), Qt::Key_Return);
    ASSERT_TRUE(connected(2));
    EXPECT_EQ(connections.back().profile.destination, "a");
    EXPECT_EQ(connections.back().kind, Kind::newTab);

    panel->show();
    view->editor()->connectButton()->click();
    ASSERT_TRUE(connected(3));
    EXPECT_EQ(connections.back().kind, Kind::newTab);
    // The menu's actions are triggered directly, without popping the menu up, which would wait for
    // input.
    const auto actions = view->editor()->openInButton()->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "New Window");
    EXPECT_EQ(actions[1]->text(), "Split Right");
    actions[0]->trigger();
    ASSERT_TRUE(connected(4));
    EXPECT_EQ(connections.back().kind, Kind::newWindow);
    actions[1]->trigger();
    ASSERT_TRUE(connected(5));
    // No terminal window is open: a split becomes a new window.
    EXPECT_EQ(connections.back().kind, Kind::newWindow);
    EXPECT_EQ(connections.back().profile.destination, model().draft()->destination);
}

TEST_F(SSHHostsViewTest, ReopeningRefreshesDropsEditsAndAClosedWindowComesBackWhereItWas) {
    writeConfig("Host a\n");
    // A frame saved by an earlier run or test would override the default size checked below, so it
    // is removed before the window is first shown.
    AppDefaults::shared().remove(std::string(WindowFrameAutosave::keyPrefix) +
                                 SSHHostsPanel::frameName);
    auto* view = open();
    EXPECT_EQ(panel->window()->size(), QSize(SSHHostsPanel::width, SSHHostsPanel::height));
    // Makes the draft dirty through the same kind of binding the form uses. Showing the already
    // open panel then rereads the config and discards this edit, while the view object stays the
    // same.
    SSHHostsView::optionalTextBinding(model(), &HostProfile::notes).set("unsaved");
    writeConfig("Host a\nHost b\n");
    panel->show();
    EXPECT_EQ(panel->window()->findChild<SSHHostsView*>(), view);
    EXPECT_FALSE(model().dirty());
    EXPECT_FALSE(model().draft()->notes);
    EXPECT_EQ(view->listedDestinations(), (std::vector<std::string>{"a", "b"}));

    panel->window()->resize(700, 500);
    panel->window()->move(40, 30);
    // The position is read back instead of assuming 40, 30, since the platform may adjust a
    // requested position.
    const QPoint moved = panel->window()->pos();
    // From here on the old view pointer must not be used. The selection survives because the model
    // belongs to the panel and not to the window, and the next open() restores the saved size and
    // position.
    panel->window()->close();
    EXPECT_EQ(panel->window(), nullptr);
    EXPECT_EQ(model().selection(), "a");
    open();
    EXPECT_EQ(panel->window()->size(), QSize(700, 500));
    EXPECT_EQ(panel->window()->pos(), moved);
}

TEST_F(SSHHostsViewTest, SaveKeysSaveOnlyChangesAndReturnConnectsExceptInNotes) {
    writeConfig("Host a\n");
    auto* view = open();
    auto* editor = view->editor();
    const auto saveKeys = [&] {
        QTest::keyClick(editor->nameField(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    };
    saveKeys();
    // The host exists in the config file alone and the draft is unchanged, so the save keys must
    // not create a stored profile for it.
    EXPECT_FALSE(store->profile("a"));
    editor->notesField()->setFocus();
    QTest::keyClicks(editor->notesField(), "line one");
    // In the notes field Return is text: it adds a line break and must not reach the handler that
    // connects.
    QTest::keyClick(editor->notesField(), Qt::Key_Return);
    QTest::keyClicks(editor->notesField(), "line two");
    EXPECT_EQ(model().draft()->notes, "line one\nline two");
    // The condition is false throughout, so the event loop runs for the full 50 ms. That gives an
    // unwanted connection time to arrive before the check that there is none.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(connections.empty());
    editor->nameField()->setFocus();
    saveKeys();
    // Reloading makes the check read what was saved, not what the store object still held from the
    // edit.
    store->reload();
    ASSERT_TRUE(store->profile("a"));
    EXPECT_EQ(store->profile("a")->notes, "line one\nline two");
    EXPECT_FALSE(model().dirty());
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    ASSERT_TRUE(connected(1));
    EXPECT_EQ(connections.back().kind, Kind::newTab);
}

TEST_F(SSHHostsViewTest, ReturnWithoutASelectionDoesNothing) {
    auto* view = open();
    QTest::keyClick(view->search(), Qt::Key_Return);
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(connections.empty());
}

TEST_F(SSHHostsViewTest, ADoubleClickOnTheEditedHostSavesTheEditsAndConnectsTheListedProfile) {
    writeConfig("Host a\n");
    auto* view = open();
    auto* name = view->editor()->nameField();
    name->setFocus();
    QTest::keyClicks(name, "Alpha");
    EXPECT_TRUE(model().dirty());
    EXPECT_EQ(model().draft()->displayName, "Alpha");
    doubleClick(view, "a");
    ASSERT_TRUE(connected(1));
    // The double click hands over the profile the list held before the edit was saved. The
    // connection therefore has no display name, while the store already says "Alpha".
    EXPECT_FALSE(connections.back().profile.displayName);
    store->reload();
    EXPECT_EQ(store->profile("a")->displayName, "Alpha");
}

TEST_F(SSHHostsViewTest, TheAddRowRefusesHyphensAndAddsTrimmedHosts) {
    auto* view = open();
    // ssh would read a destination with a leading hyphen as an option. The button stays disabled,
    // and Return answers with one beep and leaves the text in place for correction.
    QTest::keyClicks(view->addField(), "-x");
    EXPECT_FALSE(view->addButton()->isEnabled());
    QTest::keyClick(view->addField(), Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(view->addField()->text(), "-x");
    view->addField()->clear();
    // The surrounding spaces are typed on purpose: the host is listed and selected without them.
    // It now has a stored entry, which is why Forget is enabled, unlike for a host known from the
    // config alone.
    QTest::keyClicks(view->addField(), " me@host.example ");
    EXPECT_TRUE(view->addButton()->isEnabled());
    view->addButton()->click();
    EXPECT_EQ(view->addField()->text(), "");
    EXPECT_EQ(view->listedDestinations(), std::vector<std::string>{"me@host.example"});
    EXPECT_EQ(model().selection(), "me@host.example");
    EXPECT_TRUE(view->editor()->forgetButton()->isEnabled());
}

// A name that would not show as itself is refused where it is typed: its sentence, with the
// hidden characters marked, is in view beside the Save and Connect it disables, however long the
// form below the name field is.
TEST_F(SSHHostsViewTest, ANameThatDoesNotShowAsItselfIsRefusedInView) {
    writeConfig("Host edge\n");
    auto* view = open();
    auto* editor = view->editor();
    editor->nameField()->setFocus();
    // Typed key by key, as a keyboard layout or an input method gives these characters.
    for (const QChar character : QString::fromUtf8("prod\u202Eved\u3164")) {
        // QTest's character overload takes a plain char, so the events for these characters are
        // built by hand with their text. U+202E reverses the display order and U+3164 shows as a
        // blank; each fits in one QChar, so one event carries a whole character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(editor->nameField(), &press);
    }
    const auto messages = editor->validationMessages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("prod\u27E6U+202E\u27E7ved\u27E6U+3164\u27E7")))
        << messages[0].toStdString();
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->connectButton()->isEnabled());
    EXPECT_FALSE(editor->nameField()->visibleRegion().isEmpty());
    const auto labels = editor->validationMessagesArea()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // A label added to a shown form shows from the event loop.
    EXPECT_TRUE(spinUntil([&] { return labels[0]->isVisible(); }));
    // isVisible() is also true for a label scrolled out of sight. Comparing the visible region
    // with the whole rectangle proves that no part of the message is clipped.
    EXPECT_EQ(labels[0]->visibleRegion().boundingRect(), labels[0]->rect());
    Ombry::Testing::keepPicture(panel->window()->grab().toImage(), "ssh-hosts-editor-refused-name");
}

TEST_F(SSHHostsViewTest, TheEditorShowsItsRulesAndValidationMessages) {
    writeConfig("Host edge\n");
    auto* view = open();
    auto* editor = view->editor();
    EXPECT_EQ(editor->destination()->text(), "edge");
    EXPECT_EQ(editor->nameField()->placeholderText(), "edge");
    // "edge" comes from the config file and has no stored entry to forget, and with an untouched
    // draft there is nothing to save.
    EXPECT_FALSE(editor->forgetButton()->isEnabled());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->isRowShown(editor->labelField()));
    EXPECT_FALSE(editor->isRowShown(editor->productionNoteLabel()));
    EXPECT_FALSE(editor->isRowShown(editor->tmuxSessionField()));

    editor->environmentPicker()->setCurrentIndex(4);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the signal is
    // sent by hand. The form listens to it to write the draft.
    Q_EMIT editor->environmentPicker()->activated(4);
    EXPECT_EQ(model().draft()->environment, HostEnvironment::custom("Custom", "AF52DE"));
    EXPECT_TRUE(editor->isRowShown(editor->labelField()));
    editor->labelField()->setFocus();
    editor->labelField()->selectAll();
    // Selecting all first makes the typing replace "Custom". The new label is enough for a custom
    // environment to be treated as production: the note appears and names the banner with the
    // label in capitals.
    QTest::keyClicks(editor->labelField(), "prod-eu");
    EXPECT_EQ(model().draft()->environment.label(), "prod-eu");
    EXPECT_TRUE(editor->isRowShown(editor->productionNoteLabel()));
    EXPECT_EQ(editor->productionNoteLabel()->text(),
              "Panes on this host get a red border, a PROD-EU banner and confirm multi-line "
              "pastes.");
    // A new colour replaces only the colour part of the environment; the label typed before it
    // must survive.
    editor->pickColour(Qt::red);
    EXPECT_EQ(model().draft()->environment.customColor(), "FF0000");
    EXPECT_EQ(model().draft()->environment.label(), "prod-eu");

    // Mosh rules out reconnecting and shell integration, and Connect is disabled too because the
    // program is not installed here. Going back to the first transport, then choosing tmux
    // persistence, brings back reconnecting and Connect but leaves integration disabled.
    Q_EMIT editor->transportPicker()->activated(1);
    EXPECT_TRUE(editor->isRowShown(editor->moshNote()));
    EXPECT_FALSE(editor->reconnectToggle()->isEnabled());
    EXPECT_FALSE(editor->integrationToggle()->isEnabled());
    EXPECT_EQ(editor->transportPicker()->itemText(1), "Mosh (not installed)");
    EXPECT_FALSE(editor->connectButton()->isEnabled());
    Q_EMIT editor->transportPicker()->activated(0);
    Q_EMIT editor->persistencePicker()->activated(1);
    EXPECT_TRUE(editor->isRowShown(editor->tmuxSessionField()));
    EXPECT_TRUE(editor->reconnectToggle()->isEnabled());
    EXPECT_FALSE(editor->integrationToggle()->isEnabled());
    EXPECT_TRUE(editor->connectButton()->isEnabled());
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    for (int index = 0; index < 3; ++index) editor->addForwardButton()->click();
    ASSERT_EQ(editor->forwardRows().size(), 3U);
    for (int index = 0; index < 3; ++index) {
        editor->forwardRows()[static_cast<std::size_t>(index)].spec->setFocus();
        // The rows get the listening ports 8080, 8081 and 8082, so that after a removal each
        // remaining row can be told apart.
        QTest::keyClicks(editor->forwardRows()[static_cast<std::size_t>(index)].spec,
                         QString::number(8080 + index) + ":localhost:80");
    }
    // Switching the kind changes the placeholder but keeps the typed text. "8082:localhost:80" is
    // no valid spec for a dynamic forward, which is the one validation message expected further
    // down.
    Q_EMIT editor->forwardRows()[2].kind->activated(2);
    EXPECT_EQ(editor->forwardRows()[2].spec->placeholderText(), "1080");
    EXPECT_EQ(model().draft()->forwards[2].kind, PortForward::Kind::dynamic);
    // The middle row is removed, so that a mix-up of indexes would show: 8080 and 8082 must
    // remain, in that order. The row widgets follow from the event loop, hence the wait.
    editor->forwardRows()[1].remove->click();
    spinUntil([&] { return editor->forwardRows().size() == 2; });
    ASSERT_EQ(model().draft()->forwards.size(), 2U);
    EXPECT_EQ(model().draft()->forwards[0].spec, "8080:localhost:80");
    EXPECT_EQ(model().draft()->forwards[1].spec, "8082:localhost:80");
    EXPECT_TRUE(editor->validationMessages().size() == 1) << "the dynamic forward's spec";

    editor->portField()->setFocus();
    // Text that is not a number leaves the draft without a port but stays in the field for
    // correction. "0" does parse and reaches the draft, where validation refuses it: that is the
    // second message, next to the one for the forward.
    QTest::keyClicks(editor->portField(), "x1");
    EXPECT_FALSE(model().draft()->port);
    EXPECT_EQ(editor->portField()->text(), "x1");
    editor->portField()->clear();
    QTest::keyClicks(editor->portField(), "0");
    EXPECT_EQ(model().draft()->port, 0);
    EXPECT_EQ(editor->validationMessages().size(), 2U);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->connectButton()->isEnabled());
    EXPECT_TRUE(editor->openInButton()->isEnabled());
    // The window is made taller so that the forward rows fit in the picture.
    panel->window()->resize(900, 900);
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(editor->forwardRows()[0].spec->isVisible());
    Ombry::Testing::keepPicture(panel->window()->grab().toImage(), "ssh-hosts-editor-messages");
}

TEST(SSHHostEditorPresentationTest, PortsAndColoursReadAndWriteAsTheFormShowsThem) {
    // An optional sign followed by digits is accepted, with no trimming of spaces. "-1" parses, so
    // refusing it is left to validation. The twenty nines exceed a 64-bit integer and give no
    // value instead of a wrapped one.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> ports = {
        {"22", 22},
        {"+22", 22},
        {"-1", -1},
        {" 22", std::nullopt},
        {"22 ", std::nullopt},
        {"2a", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-2", std::nullopt},
        {"99999999999999999999", std::nullopt}};
    for (const auto& [text, expected] : ports)
        EXPECT_EQ(SSHHostEditor::portFromText(text), expected) << text;
    // One leading # is allowed, and the result is written in capitals without it. Text that cannot
    // be read becomes black, including "1FFFFFFFF", whose nine digits need more than 32 bits.
    const std::vector<std::pair<std::string, std::string>> colours = {
        {"#FF0000", "FF0000"}, {"00ff7f", "00FF7F"},   {"zz", "000000"},
        {"", "000000"},        {"##FF0000", "000000"}, {"1FFFFFFFF", "000000"}};
    for (const auto& [text, expected] : colours)
        EXPECT_EQ(SSHHostEditor::hexFromColour(SSHHostEditor::colourFromHex(text)), expected)
            << text;
    EXPECT_EQ(SSHHostEditor::hexFromColour(QColor(Qt::red)), "FF0000");
    EXPECT_TRUE(SSHHostEditor::productionNote(HostEnvironment::staging()).isEmpty());
}

TEST_F(SSHHostsViewTest, TheEffectiveConfigurationShowsWhatSSHResolved) {
    writeConfig(
        "Host shared\n  HostName 192.0.2.7\n  User ops\n  ProxyJump j1,j2\n"
        "  ControlMaster auto\n  IdentityAgent /tmp/agent.sock\n"
        "Host plain\n  HostName 192.0.2.8\n  ControlMaster no\n");
    // Called before open(), because opening selects the first host and its configuration is then
    // resolved.
    resolveWithSSH();
    auto* view = open();
    auto* editor = view->editor();
    ASSERT_TRUE(spinUntil([&] { return !editor->effectiveRows().empty(); }));
    const auto rows = editor->effectiveRows();
    std::vector<std::string> titles;
    for (const auto& [title, value] : rows) titles.push_back(title.toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Host", "User", "Port", "ProxyJump",
                                                "IdentityAgent", "Multiplexing"}));
    // The comma-separated jump hosts are shown as a path in the order they are passed through.
    EXPECT_EQ(rows[3].second, QString::fromUtf8("j1 \u2192 j2"));
    EXPECT_EQ(rows[5].second, "your ControlMaster setting");
    model().setSelection("plain");
    // Resolving takes time, and until it is done the rows may be empty or still belong to
    // "shared". Waiting for the address of "plain" makes sure the titles read next are its own.
    ASSERT_TRUE(spinUntil([&] {
        return !editor->effectiveRows().empty() && editor->effectiveRows()[0].second == "192.0.2.8";
    }));
    titles.clear();
    for (const auto& [title, value] : editor->effectiveRows())
        titles.push_back(title.toStdString());
    // User and Port appear although "plain" sets neither, since ssh reports its defaults for both.
    // "ControlMaster no" adds no Multiplexing row.
    EXPECT_EQ(titles, (std::vector<std::string>{"Host", "User", "Port"}));
}

}  // namespace

namespace {

// The Remote menu's shared target answers "SSH Hosts…" for its panel and keeps the actions
// registered before it.
TEST_F(SSHHostsViewTest, TheRemoteMenuTargetOpensThePanelAndKeepsTheOtherActions) {
    int files = 0;
    // Stands for a target registered earlier. The new target answers showHosts: itself and passes
    // other actions on to this one; connectSMB: is known to neither, so it stays disabled.
    MenuTarget earlier({{"toggleFiles:", [&](int) { ++files; }}});
    SSHHostsPanel::RemoteMenuTarget target(*panel, &earlier);
    EXPECT_TRUE(target.respondsTo("showHosts:"));
    EXPECT_TRUE(target.respondsTo("toggleFiles:"));
    EXPECT_FALSE(target.respondsTo("connectSMB:"));
    EXPECT_TRUE(target.validateItem("showHosts:", 0).enabled);
    EXPECT_FALSE(target.validateItem("connectSMB:", 0).enabled);
    EXPECT_TRUE(target.validateItem("toggleFiles:", 0).enabled);
    target.perform("toggleFiles:", 0);
    EXPECT_EQ(files, 1);
    // Passing an action on must not open the panel, whose window does not exist until it is first
    // shown.
    EXPECT_EQ(panel->window(), nullptr);
    target.perform("showHosts:", 0);
    ASSERT_NE(panel->window(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return panel->window()->isVisible(); }));

    // Alone on the name, the other items stay disabled.
    SSHHostsPanel::RemoteMenuTarget alone(*panel, nullptr);
    // A null earlier target is allowed: an action it would have handled is then reported as
    // unknown and disabled.
    EXPECT_FALSE(alone.respondsTo("toggleFiles:"));
    EXPECT_FALSE(alone.validateItem("toggleFiles:", 0).enabled);
}

}  // namespace
