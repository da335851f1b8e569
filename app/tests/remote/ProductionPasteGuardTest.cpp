// The production paste question: which pastes ask and with what words, and that only "Paste"
// lets a paste through (Return chooses "Cancel"); panes over stub sessions.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "app/remote/ProductionPasteGuard.h"
#include "app/tests/support/AnsweredPasteAlert.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"

using namespace Ombry;
using Ombry::Testing::AnsweredAlert;
using Ombry::Testing::spinUntil;
using OmbryLibrary::HostEnvironment;

namespace {

// The environment travels in the launch plan, so the target is built from one. The result of
// fromPlan is dereferenced unchecked: a plan it turns down would break every test here. The
// expected questions show web-1 without the user part of the destination.
OmbryLibrary::SSHTarget targetIn(HostEnvironment environment, const std::string& label) {
    OmbryLibrary::SSHLaunchPlan plan;
    plan.destination = "deploy@web-1";
    plan.label = label;
    plan.environmentLabel = std::move(environment);
    return *OmbryLibrary::SSHTarget::fromPlan(plan);
}

TEST(ProductionPasteGuard, CountsNonEmptyLinesOverEveryLineBreak) {
    struct Case {
        std::string text;
        // True for \n and \r only; the other separators in the table split lines for the count but
        // are no break here, so "a\vb\fc" gives false with 3 lines.
        bool breaks;
        // Empty pieces don't count: the \r\n in "a\r\nb\rc\nd" adds no line, which leaves 4, and
        // text made of breaks alone has 0.
        std::size_t lines;
    };
    // The last row ends in a character that shares its first two bytes, E2 80, with the line and
    // paragraph separators, so a match on less than the full three bytes would miscount it.
    const Case cases[] = {
        {"ls", false, 1},
        {"", false, 0},
        {"ls\n", true, 1},
        {"\n\r\n\r", true, 0},
        {"a\r\nb\rc\nd", true, 4},
        {"a\vb\fc", false, 3},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         false, 4},
        {"one\n\n\ntwo\n", true, 2},
        {"\xC3\xA9t\xC3\xA9\n\xE2\x80\xA6", true, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProductionPasteGuard::breaksLines(c.text), c.breaks) << c.text;
        EXPECT_EQ(ProductionPasteGuard::nonEmptyLineCount(c.text), c.lines) << c.text;
    }
}

TEST(ProductionPasteGuard, AsksOnlyForLineBreaksIntoProduction) {
    Ombry::Testing::qtApp();
    struct Case {
        HostEnvironment environment;
        std::string text;
        std::optional<QString> question;  // none: no alert
    };
    // A question needs both a production environment and a \n or \r. A custom label counts when
    // "prod" stands anywhere in it, in any letter case, as in "reproduction lab". Zero non-empty
    // lines still ask.
    const Case cases[] = {
        {HostEnvironment::production(), "uptime\n", "Paste 1 lines into PROD host web-1?"},
        {HostEnvironment::production(), "\r\n\n", "Paste 0 lines into PROD host web-1?"},
        {HostEnvironment::production(), "a\rb", "Paste 2 lines into PROD host web-1?"},
        {HostEnvironment::production(), "uptime", std::nullopt},
        {HostEnvironment::production(),
         "a\xE2\x80\xA8"
         "b",
         std::nullopt},
        {HostEnvironment::custom("Prod-EU", "FF0000"), "a\nb\n",
         "Paste 2 lines into PROD-EU host web-1?"},
        {HostEnvironment::custom("reproduction lab", "FF0000"), "a\nb",
         "Paste 2 lines into REPRODUCTION host web-1?"},
        {HostEnvironment::staging(), "uptime\n", std::nullopt},
        {HostEnvironment::development(), "a\nb\n", std::nullopt},
        {HostEnvironment::none(), "a\nb\n", std::nullopt},
    };
    for (const auto& c : cases) {
        auto session = std::make_shared<Ombry::Testing::StubPaneSession>();
        session->target = targetIn(c.environment, "web-1");
        auto pane = Ombry::Testing::stubPane(session);
        AnsweredAlert alert("Paste");
        // True in each row, whether the alert was answered with "Paste" or no question came up, so
        // the count of alerts below is what tells the two apart.
        EXPECT_TRUE(confirmProductionPaste(*pane, c.text, alert.presenter())) << c.text;
        EXPECT_EQ(alert.shown, c.question ? 1 : 0) << c.text;
        if (c.question) {
            EXPECT_EQ(alert.text, *c.question);
            EXPECT_EQ(alert.informative, "Each line may run as a command on this host.");
            EXPECT_EQ(alert.titles, QStringList({"Cancel", "Paste"}));
            EXPECT_EQ(alert.defaultTitle, "Cancel");
        }
    }
}

TEST(ProductionPasteGuard, ReturnAndClosingRefuse) {
    Ombry::Testing::qtApp();
    auto session = std::make_shared<Ombry::Testing::StubPaneSession>();
    session->target = targetIn(HostEnvironment::production(), "web-1");
    auto pane = Ombry::Testing::stubPane(session);
    // "Closed" is neither of the two button titles, so an answer other than "Paste" has to refuse
    // as well. The pane is shared by the rounds while the alert is new in each, which shows that a
    // refusal is not remembered: the same paste asks again.
    for (const QString& answer : {QString(), QString("Cancel"), QString("Closed")}) {
        AnsweredAlert alert(answer);
        EXPECT_FALSE(confirmProductionPaste(*pane, "rm -rf build\nmake\n", alert.presenter()))
            << answer.toStdString();
        EXPECT_EQ(alert.shown, 1);
    }
}

}  // namespace
