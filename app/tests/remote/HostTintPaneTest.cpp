// Host tint on real panes: bash prints working-directory reports naming other hosts, the panes
// take their environments' tints and the tab takes the first production badge in layout order;
// a private pane keeps its tint without the host name. The tab accessory's parts as a table.
#include <gtest/gtest.h>

#include <QLabel>

#include "OmbryLibrary/remote/RemoteStreamScanner.h"
#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "app/remote/HostTintOverlay.h"
#include "app/remote/PaneHostTint.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/window/TabAccessory.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;
using OmbryLibrary::HostEnvironment;

namespace {

HostTintOverlay* overlayOf(PaneView* pane) {
    return pane->findChild<HostTintOverlay*>(QString(), Qt::FindDirectChildrenOnly);
}

QString badgeText(TerminalWindow* window) {
    QWidget* accessory = window->tabAccessory();
    if (!accessory) return {};
    auto* badge = accessory->findChild<QLabel*>("environmentBadge");
    return badge ? badge->text() : QString();
}

struct HostTintPaneTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        // Saved before any pane reports a host, so the host table is built with them.
        saveHost("deploy@web-1.prod.example", HostEnvironment::production());
        saveHost("devbox.example", HostEnvironment::development());

        paneEffects = effects;
        EngineWindowFixture::SetUp();
        a = pane;
        tab->splitFocusedPane(LayoutAxis::horizontal);
        b = tab->focused();
    }
    static void saveHost(const std::string& destination, HostEnvironment environment) {
        OmbryLibrary::HostProfile profile;
        profile.destination = destination;
        profile.environment = environment;
        OmbryLibrary::HostProfileStore::shared().save(profile);
    }
    // The shell reports a folder on `host`, as a shell on that host would (this bash has no
    // integration of its own, so no report of this machine follows at its prompt).
    void reportHost(PaneView* target, const std::string& host) {
        engineSessionOf(target).sendText("printf '\\033]7;file://" + host + "/srv/app\\007'\r");
    }
    bool tinted(PaneView* target, HostEnvironment::Kind kind) {
        return spinUntil(
            [&] {
                auto* overlay = overlayOf(target);
                return overlay && overlay->environment().kind() == kind;
            },
            std::chrono::seconds(20));
    }

    // The host environments the panes' reported hosts are looked up in, the test's own, whose
    // new tables tint the workspace's open panes.
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    HostEnvironments environments{openPanes};
    std::shared_ptr<PaneEffects> effects = [this] {
        auto made = std::make_shared<PaneEffects>();
        made->hostEnvironments = [this] { return &environments; };
        return made;
    }();
    PaneView *a = nullptr, *b = nullptr;
};

TEST_F(HostTintPaneTest, ReportedHostsTintPanesAndTheTabTakesTheFirstProduction) {
    EXPECT_EQ(overlayOf(a), nullptr);
    EXPECT_EQ(window->tabAccessory(), nullptr);

    // The first label of a saved host, in another letter case.
    reportHost(a, "DEVBOX");
    ASSERT_TRUE(tinted(a, HostEnvironment::Kind::development));
    EXPECT_EQ(badgeText(window), "DEV");

    // The later pane in layout order is production: the tab shows PROD.
    reportHost(b, "web-1.prod.example");
    ASSERT_TRUE(tinted(b, HostEnvironment::Kind::production));
    EXPECT_EQ(badgeText(window), "PROD");
    EXPECT_EQ(overlayOf(b)->accessibleName(), "PROD host web-1.prod.example");
    EXPECT_TRUE(overlayOf(b)->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Private: the tint stays, the host name goes.
    b->togglePrivateSession();
    EXPECT_EQ(overlayOf(b)->accessibleName(), "PROD");
    b->togglePrivateSession();
    EXPECT_EQ(overlayOf(b)->accessibleName(), "PROD host web-1.prod.example");

    // Back on this machine: the pane's tint goes, and so does the tab's badge once no pane has
    // an environment.
    engineSessionOf(b).sendText("printf '\\033]7;file://" + OmbryLibrary::localHostName() +
                                "/tmp\\007'\r");
    ASSERT_TRUE(spinUntil([&] { return overlayOf(b) == nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(badgeText(window), "DEV");
    engineSessionOf(a).sendText("printf '\\033]7;file:///tmp\\007'\r");
    ASSERT_TRUE(spinUntil([&] { return overlayOf(a) == nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(window->tabAccessory(), nullptr);
}

// A host saved after the table was made tints the next pane that reports it at once, not when
// the table would next be made anyway.
TEST_F(HostTintPaneTest, AHostSavedAfterTheTableWasMadeTintsWithoutWaiting) {
    reportHost(a, "later.example");
    Ombry::Testing::spinFor(std::chrono::milliseconds(500));
    EXPECT_EQ(overlayOf(a), nullptr);

    saveHost("later.example", HostEnvironment::production());
    reportHost(b, "later.example");
    const bool tintedAtOnce = tinted(b, HostEnvironment::Kind::production);
    OmbryLibrary::HostProfileStore::shared().deleteProfile("later.example");
    EXPECT_TRUE(tintedAtOnce);
}

// A table made anew refreshes every open pane's tint, and takes the tint of a host that lost its
// environment away: the walk over the windows goes on after a pane's overlay was deleted.
TEST_F(HostTintPaneTest, ANewTableTakesTheTintOfAHostThatLostItsEnvironmentAway) {
    saveHost("gone.example", HostEnvironment::production());
    reportHost(a, "gone.example");
    const bool tintedFirst = tinted(a, HostEnvironment::Kind::production);
    OmbryLibrary::HostProfileStore::shared().deleteProfile("gone.example");
    ASSERT_TRUE(tintedFirst);
    // The other pane's report asks for the table: the saved hosts changed, so it is made anew.
    reportHost(b, "devbox.example");
    ASSERT_TRUE(tinted(b, HostEnvironment::Kind::development));
    EXPECT_TRUE(spinUntil([&] { return overlayOf(a) == nullptr; }, std::chrono::seconds(20)));
}

TEST(TabAccessory, DotFirstThenTheBadgeOnItsColourOrGrey) {
    Ombry::Testing::qtApp();
    struct Case {
        const char* name;
        std::optional<QString> badge;
        std::optional<QColor> colour;
        bool attention;
        bool made, dot;
        QColor background;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, false, false, false, {}},
        {"attention alone", std::nullopt, std::nullopt, true, true, true, {}},
        {"badge", QString("PROD"), QColor(200, 30, 30), false, true, false, QColor(200, 30, 30)},
        {"bad colour", QString("edge"), std::nullopt, true, true, true, QColor(Qt::gray)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> made(TabAccessory::make(c.badge, c.colour, c.attention));
        ASSERT_EQ(made != nullptr, c.made);
        if (!made) continue;
        auto* dot = made->findChild<QLabel*>("attentionDot");
        EXPECT_EQ(dot != nullptr, c.dot);
        if (dot) {
            EXPECT_EQ(dot->accessibleDescription(), "Needs attention");
        }
        auto* badge = made->findChild<QLabel*>("environmentBadge");
        ASSERT_EQ(badge != nullptr, c.badge.has_value());
        if (!badge) continue;
        EXPECT_EQ(badge->text(), *c.badge);
        made->adjustSize();
        const QImage image = made->grab().toImage();
        const QPoint centre = badge->geometry().center();
        EXPECT_EQ(QColor(image.pixel(badge->geometry().left() + 1, centre.y())).rgb(),
                  c.background.rgb());
        // The dot comes first.
        if (dot) {
            EXPECT_LT(dot->geometry().left(), badge->geometry().left());
        }
    }
}

}  // namespace

// The first question is answered at once from the table there is (none yet) while the new one
// is built off the main thread, and the answer changes once it arrives.
TEST(PaneHostTintTable, TheFirstQuestionDoesNotWaitForTheTable) {
    Ombry::Testing::qtApp();
    OmbryLibrary::HostProfile profile;
    profile.destination = "deploy@tint-child.example";
    profile.environment = HostEnvironment::production();
    OmbryLibrary::HostProfileStore::shared().save(profile);
    TermMux::Workspace workspace;
    TerminalWindowPanes openPanes{workspace};
    HostEnvironments environments{openPanes};
    EXPECT_EQ(environments.environment("tint-child.example").kind(), HostEnvironment::Kind::none);
    EXPECT_TRUE(spinUntil([&] {
        return environments.environment("tint-child.example").kind() ==
               HostEnvironment::Kind::production;
    }));
}
