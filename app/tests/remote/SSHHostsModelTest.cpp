// The SSH hosts model on a fixture ~/.ssh/config and a private store: the merged catalog and its
// note, selection settling, the draft bindings, save, forget and add with the written file
// checked, beeps for refused actions, the failed-write alert, and resolve answers (late ones for
// another host dropped, failure texts, a real ssh -G through a wrapper).
#include <gtest/gtest.h>

#include <chrono>

#include "app/remote/SSHHostsView.h"
#include "app/tests/remote/SSHHostsFixture.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::SSHResolver;

namespace {

using SSHHostsModelTest = Ombry::Testing::SSHHostsFixture;

// Keeps the order of the catalog's rows, so a comparison with this list checks their order as well
// as their names.
std::vector<std::string> destinations(const OmbryLibrary::RemoteHostCatalog& catalog) {
    std::vector<std::string> names;
    for (const auto& row : catalog.rows()) names.push_back(row.destination);
    return names;
}

TEST_F(SSHHostsModelTest, StartsEmptyAndAnEmptyRefreshSelectsNothing) {
    SSHHostsModel model{services};
    EXPECT_TRUE(model.catalog().rows().empty());
    model.refresh();
    EXPECT_TRUE(model.catalog().rows().empty());
    EXPECT_FALSE(model.selection());
    EXPECT_FALSE(model.draft());
    // The fixture collects unanswered resolve requests here; none was made, because no host is
    // selected.
    EXPECT_TRUE(pending.empty());
}

TEST_F(SSHHostsModelTest, MergesTheConfigurationAndTheStoreAndReportsMatchBlocksAndWarnings) {
    writeConfig(
        "Host node10\n  HostName 10.0.0.10\n"
        "Host node2\n  User admin\n"
        "Include missing/*.conf\n"
        "Match host foo\n  User x\n"
        "Match all\n  Port 22\n"
        "Include \"broken\n");
    auto grouped = profile("node2");
    // The group names differ in their number, so the order of the sections shows how numbers are
    // compared.
    grouped.group = "rack10";
    auto other = profile("saved-only");
    other.group = "rack9";
    store->save(grouped);
    store->save(other);
    SSHHostsModel model{services};
    model.refresh();
    // Hosts of the configuration keep their order in the file, node10 ahead of node2, and the host
    // known to the store alone follows.
    EXPECT_EQ(destinations(model.catalog()),
              (std::vector<std::string>{"node10", "node2", "saved-only"}));
    // rack9 comes before rack10, so numbers count by value; plain text order would put rack10
    // first. Hosts without a group fall into the last section.
    EXPECT_EQ(model.catalog().sections(),
              (std::vector<std::string>{"rack9", "rack10", "SSH Config"}));
    EXPECT_EQ(model.matchBlocks(), 2);
    // The note is built from values given by hand, so the check does not depend on the wording of
    // real warnings.
    EXPECT_EQ(SSHHostsView::configNote(2, {}).toStdString(),
              "2 Match block(s): their hosts apply when you connect but cannot be listed.");
    EXPECT_EQ(SSHHostsView::configNote(2, {"w1"}).toStdString(),
              "2 Match block(s): their hosts apply when you connect but cannot be listed. w1");
    EXPECT_TRUE(SSHHostsView::configNote(0, {}).isEmpty());
    // Nothing was selected and no connection is recorded, so the first row is taken and its draft
    // loaded.
    EXPECT_EQ(model.selection(), "node10");
    EXPECT_EQ(model.draft()->destination, "node10");
}

TEST_F(SSHHostsModelTest, ANonUTF8IncludeAndThousandsOfHostsLeaveAWarningAndAUsableList) {
    // The byte E9 followed by a line end is not valid UTF-8, so this include cannot be read as
    // text.
    std::ofstream(home.path / ".ssh/latin1.conf") << "Host caf\xe9\n";
    std::string text = "Include latin1.conf\n";
    for (int index = 0; index < 5000; ++index) text += "Host h" + std::to_string(index) + "\n";
    writeConfig(text);
    SSHHostsModel model{services};
    model.refresh();
    ASSERT_EQ(model.configWarnings().size(), 1U);
    EXPECT_NE(model.configWarnings().front().find("latin1.conf"), std::string::npos);
    // Exactly the generated hosts: the unreadable include adds no row and does not stop the rest
    // of the file from being listed.
    EXPECT_EQ(model.catalog().rows().size(), 5000U);
    model.setQuery("h4999");
    EXPECT_EQ(model.catalog().search(model.query()).front().destination, "h4999");
}

TEST_F(SSHHostsModelTest, RefreshKeepsTheSelectionElseTakesTheRecentElseTheFirstRow) {
    writeConfig("Host a\nHost b\nHost c\n");
    auto gone = profile("gone");
    store->save(gone);
    SSHHostsModel model{services};
    model.refresh();
    EXPECT_EQ(model.selection(), "a");
    model.setSelection("gone");
    model.selectionChanged();
    // Without its profile this host is in neither source, so the refresh cannot keep it selected.
    // It takes b, which has a recorded connection, over a, the first row.
    store->deleteProfile("gone");
    store->recordConnected("b", std::chrono::system_clock::now());
    model.refresh();
    EXPECT_EQ(model.selection(), "b");
    model.setSelection("c");
    model.refresh();
    // c is still listed, so the selection wins over b, the recently connected host.
    EXPECT_EQ(model.selection(), "c");
}

TEST_F(SSHHostsModelTest, EveryBindingWritesTheDraftAndSetsDirtyAndDoesNothingWithoutADraft) {
    writeConfig("Host web\n");
    SSHHostsModel model{services};
    // One binding and the value it should leave in the draft. Each write runs twice: with a draft
    // in the loop, and again at the end without one.
    struct Case {
        const char* name;
        std::function<void(SSHHostsModel&)> write;
        std::function<bool(const HostProfile&)> stored;
    };
    const std::vector<Case> cases = {
        {"name",
         [](auto& m) {
             SSHHostsView::optionalTextBinding(m, &HostProfile::displayName).set("Web");
         },
         [](const HostProfile& p) { return p.displayName == "Web"; }},
        {"empty name is none",
         [](auto& m) { SSHHostsView::optionalTextBinding(m, &HostProfile::displayName).set(""); },
         [](const HostProfile& p) { return !p.displayName; }},
        {"untrimmed notes",
         [](auto& m) { SSHHostsView::optionalTextBinding(m, &HostProfile::notes).set(" n "); },
         [](const HostProfile& p) { return p.notes == " n "; }},
        {"tags",
         [](auto& m) { SSHHostsView::commaListBinding(m, &HostProfile::tags).set("a, ,b,"); },
         [](const HostProfile& p) {
             // Parts are trimmed and empty ones dropped, so "a, ,b," leaves a and b.
             return p.tags == std::vector<std::string>{"a", "b"};
         }},
        {"jumps",
         [](auto& m) { SSHHostsView::commaListBinding(m, &HostProfile::jumps).set(" j1 ,j2"); },
         [](const HostProfile& p) {
             return p.jumps == std::vector<std::string>{"j1", "j2"};
         }},
        {"transport",
         [](auto& m) {
             // The last argument is the value to read when there is no draft, as the final check
             // of this test shows.
             SSHHostsView::binding(m, &HostProfile::transport, HostProfile::Transport::ssh)
                 .set(HostProfile::Transport::mosh);
         },
         [](const HostProfile& p) { return p.transport == HostProfile::Transport::mosh; }},
        {"same value still dirty",
         [](auto& m) { SSHHostsView::binding(m, &HostProfile::autoReconnect, true).set(true); },
         [](const HostProfile& p) { return p.autoReconnect; }},
        {"tmux session",
         [](auto& m) {
             SSHHostsView::binding(m, &HostProfile::tmuxSession, std::string("ombry")).set("work");
         },
         [](const HostProfile& p) { return p.tmuxSession == "work"; }},
        {"staging", [](auto& m) { SSHHostsView::environmentKindBinding(m).set("staging"); },
         [](const HostProfile& p) { return p.environment == HostEnvironment::staging(); }},
        {"custom", [](auto& m) { SSHHostsView::environmentKindBinding(m).set("custom"); },
         [](const HostProfile& p) {
             // Choosing the custom kind fills in this fixed pair as a starting point.
             return p.environment == HostEnvironment::custom("Custom", "AF52DE");
         }},
        {"unknown kind is none", [](auto& m) { SSHHostsView::environmentKindBinding(m).set("x"); },
         [](const HostProfile& p) { return p.environment == HostEnvironment::none(); }},
    };
    // Selects web, the one host, and so gives the bindings a draft to write to.
    model.refresh();
    for (const auto& c : cases) {
        // Loads the draft again and clears the dirty mark, so that each row starts from an
        // unedited host.
        model.selectionChanged();
        ASSERT_FALSE(model.dirty()) << c.name;
        c.write(model);
        EXPECT_TRUE(model.dirty()) << c.name;
        EXPECT_TRUE(c.stored(*model.draft())) << c.name;
    }
    EXPECT_EQ(SSHHostsView::commaListBinding(model, &HostProfile::tags).get(), "");
    SSHHostsView::commaListBinding(model, &HostProfile::tags).set("a, ,b,");
    // Reading joins the stored list with a comma and a space, so the text comes back tidied and
    // not as it was typed.
    EXPECT_EQ(SSHHostsView::commaListBinding(model, &HostProfile::tags).get(), "a, b");
    SSHHostsView::environmentKindBinding(model).set("custom");
    model.editDraft(
        [](HostProfile& p) { p.environment = HostEnvironment::custom("prod-eu", "00FF00"); });
    // Choosing custom again does not keep the edited pair; it goes back to the starting one.
    SSHHostsView::environmentKindBinding(model).set("custom");
    EXPECT_EQ(model.draft()->environment, HostEnvironment::custom("Custom", "AF52DE"));

    model.setSelection(std::nullopt);
    model.selectionChanged();
    EXPECT_FALSE(model.draft());
    // Without a draft each write must be ignored: nothing to change, and no dirty mark left
    // behind.
    for (const auto& c : cases) c.write(model);
    EXPECT_FALSE(model.dirty());
    EXPECT_EQ(SSHHostsView::environmentKindBinding(model).get(), "none");
    EXPECT_TRUE(SSHHostsView::binding(model, &HostProfile::remoteIntegration, true).get());
}

TEST_F(SSHHostsModelTest, SaveWritesTheStoreAndReloadsTheDraftOrBeeps) {
    writeConfig("Host web\n");
    SSHHostsModel model{services};
    // No refresh has run, so there is no draft to save and the model beeps.
    model.save();
    EXPECT_EQ(beeps, 1);
    model.refresh();
    SSHHostsView::optionalTextBinding(model, &HostProfile::displayName).set("Web server");
    model.save();
    EXPECT_FALSE(model.dirty());
    // The file itself is searched, which shows that the save reached the disk and not just the
    // catalog in memory.
    EXPECT_NE(storedText().find("\"displayName\" : \"Web server\""), std::string::npos)
        << storedText();
    EXPECT_EQ(model.catalog().rows().front().title(), "Web server");
    EXPECT_EQ(model.draft()->displayName, "Web server");

    // Port 0 is refused before anything is written: the file gets no port, and the edit stays
    // dirty so that it can be corrected.
    SSHHostsView::binding(model, &HostProfile::port, std::optional<std::int64_t>()).set(0);
    model.save();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(model.dirty());
    EXPECT_EQ(storedText().find("\"port\""), std::string::npos);
}

TEST_F(SSHHostsModelTest, AFailedStoreWriteShowsAnAlertAndKeepsTheEdit) {
    writeConfig("Host web\n");
    std::ofstream(home.path / "blocker") << "a file where a folder should be";
    // The path leads through a regular file, so the store's folder cannot be made whatever rights
    // the test runs with. The fixture's store service follows this pointer, so the model gets the
    // replacement.
    store = std::make_unique<OmbryLibrary::HostProfileStore>(home.path / "blocker/ssh-hosts.json");
    SSHHostsModel model{services};
    model.refresh();
    SSHHostsView::optionalTextBinding(model, &HostProfile::group).set("G");
    model.save();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_FALSE(alerts.front().isEmpty());
    // The edit must survive the failure, so that saving can be tried again.
    EXPECT_TRUE(model.dirty());
    EXPECT_EQ(model.draft()->group, "G");
}

TEST_F(SSHHostsModelTest, ForgetKeepsConfigurationHostsAndDropsStoredOnlyOnes) {
    writeConfig("Host web\n");
    auto web = profile("web");
    web.notes = "n";
    store->save(web);
    store->save(profile("lone"));
    SSHHostsModel model{services};
    model.refresh();
    // web, the first row, is selected. Its stored profile goes, but the configuration still lists
    // the host, so the row stays with default values and without its notes.
    model.forget();
    EXPECT_EQ(model.catalog().rows().front().profile,
              OmbryLibrary::RemoteHostCatalog::defaultProfile("web"));
    model.setSelection("lone");
    model.selectionChanged();
    model.forget();
    // lone was known to the store alone, so its row disappears and the selection settles on what
    // is left.
    EXPECT_EQ(destinations(model.catalog()), std::vector<std::string>{"web"});
    EXPECT_EQ(model.selection(), "web");
    EXPECT_EQ(storedText().find("lone"), std::string::npos);
}

TEST_F(SSHHostsModelTest, AddStoresTrimmedDestinationsOnceSelectsListedOnesAndBeepsForInvalidOnes) {
    writeConfig("Host alias\n");
    SSHHostsModel model{services};
    model.refresh();
    // Blanks and the tab around the destination are trimmed before it is checked and stored.
    model.setNewDestination("  deploy@new.example\t");
    EXPECT_TRUE(model.canAdd());
    model.addHost();
    EXPECT_EQ(model.newDestination(), "");
    EXPECT_EQ(model.selection(), "deploy@new.example");
    EXPECT_NE(storedText().find("\"deploy@new.example\""), std::string::npos);
    model.editDraft([](HostProfile& p) { p.notes = "kept"; });
    model.save();
    model.setNewDestination("deploy@new.example");
    // The destination is already stored, so adding it again must not replace its profile with an
    // empty one; the notes prove it.
    model.addHost();
    EXPECT_EQ(store->profile("deploy@new.example")->notes, "kept");

    model.setNewDestination("alias");
    model.addHost();
    EXPECT_EQ(model.selection(), "alias");
    // The configuration already lists alias, so adding it selects the row and stores no profile.
    EXPECT_FALSE(store->profile("alias"));

    for (const char* invalid : {"-oProxyCommand=x", "", "  ", "a b"}) {
        const int before = beeps;
        model.setNewDestination(invalid);
        EXPECT_FALSE(model.canAdd()) << invalid;
        // addHost refuses by itself, with one beep, and does not rely on callers to ask canAdd
        // first.
        model.addHost();
        EXPECT_EQ(beeps, before + 1) << invalid;
        // Refused text stays in the field as typed, so it can be corrected; an accepted
        // destination empties it.
        EXPECT_EQ(model.newDestination(), invalid);
    }
    // The configured alias and the added host; none of the refused texts became a row.
    EXPECT_EQ(model.catalog().rows().size(), 2U);
}

TEST_F(SSHHostsModelTest, ALateResolveForAnotherHostIsDropped) {
    writeConfig("Host a\nHost b\n");
    SSHHostsModel model{services};
    model.refresh();
    model.setSelection("b");
    model.selectionChanged();
    std::optional<Ombry::Testing::PendingResolve> forA, forB;
    // The refresh asked about a and the change of selection about b. Both requests are still open,
    // so the test can answer them in the order it wants.
    for (auto& request : pending) (request.destination == "a" ? forA : forB) = request;
    ASSERT_TRUE(forA && forB);
    OmbryLibrary::SSHResolvedConfig answer;
    answer.hostName = "a.example";
    forA->completion(answer);
    // The answer for a comes while b is selected, so it shows neither as a result nor as an error.
    EXPECT_FALSE(model.resolved());
    EXPECT_FALSE(model.resolveError());
    forB->completion(std::string("failed(\"x\")"));
    EXPECT_EQ(model.resolveError(), "failed(\"x\")");
    answer.hostName = "b.example";
    // Answering the same request a second time shows that a result replaces the earlier error and
    // does not stand beside it.
    forB->completion(answer);
    EXPECT_EQ(model.resolved()->hostName, "b.example");
    EXPECT_FALSE(model.resolveError());
}

TEST_F(SSHHostsModelTest, FailureTextsNameTheCaseAndQuoteTheMessage) {
    // Taking the failure by its own type matters: make_exception_ptr stores the static type, and
    // that is what failureText has to tell apart.
    const auto text = [](auto failure) {
        return SSHHostsModel::failureText(std::make_exception_ptr(failure));
    };
    EXPECT_EQ(text(SSHResolver::Failure::invalidDestination()), "invalidDestination");
    // Quotes, backslashes, line ends and tabs come out as escapes, so a message of several lines
    // stays on one.
    EXPECT_EQ(text(SSHResolver::Failure::failed("say \"hi\"\\\n\r\t")),
              "failed(\"say \\\"hi\\\"\\\\\\n\\r\\t\")");
    EXPECT_EQ(text(OmbryLibrary::ProcessRunner::Failure("No such file")),
              "cannotStart(\"No such file\")");
}

TEST_F(SSHHostsModelTest, ResolvesTheSelectedHostWithSSHThroughTheWrapper) {
    writeConfig(
        "Host shared\n  HostName 192.0.2.7\n  User ops\n  Port 2202\n"
        "  ProxyJump j1,j2\n  ControlMaster auto\n"
        "Host -bad\n");
    // The wrapper hands ssh the fixture's configuration file, so the settings of the user who runs
    // the tests play no part.
    resolveWithSSH();
    SSHHostsModel model{services};
    model.refresh();
    // Waits for either outcome, so a failure ends the wait at once and its text is printed by the
    // next check.
    ASSERT_TRUE(spinUntil([&] { return model.resolved() || model.resolveError(); }));
    ASSERT_TRUE(model.resolved()) << *model.resolveError();
    EXPECT_EQ(model.resolved()->hostName, "192.0.2.7");
    EXPECT_EQ(model.resolved()->user, "ops");
    EXPECT_EQ(model.resolved()->port, 2202);
    // ControlMaster auto in the configuration counts as sharing connections.
    EXPECT_TRUE(model.resolved()->sharesConnections());
    model.setSelection("-bad");
    model.selectionChanged();
    // This works only because the change of selection cleared the answer for shared; otherwise the
    // wait would end at once on the old result.
    ASSERT_TRUE(spinUntil([&] { return model.resolved() || model.resolveError(); }));
    // The configuration may list a host that begins with a dash, but the resolver refuses it as a
    // destination. This case carries no message, so its name stands alone.
    EXPECT_EQ(model.resolveError(), "invalidDestination");
}

}  // namespace
