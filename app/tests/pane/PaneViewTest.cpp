/*
 * Checks how a pane view names itself, what it reveals in its title details, how the private
 * toggle shows, and how long its toasts stay. Each test builds a view around a bash session, sets
 * the title or the model's fields directly, and reads the derived values back. Time is passed in
 * for the title details, while the toasts run on their real countdown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "app/pane/LocalAIActions.h"
#include "app/pane/PaneView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using Ombry::Testing::BashPaneSession;

namespace {

// The directory and the remote target reach the pane through the launch request of its session, so
// they have to be chosen before the view is built.
std::unique_ptr<PaneView> makePane(std::optional<std::string> directory = std::nullopt,
                                   std::optional<SSHTarget> remote = std::nullopt) {
    PaneLaunchRequest request;
    request.directory = directory;
    request.remote = remote;
    auto session = std::make_shared<BashPaneSession>(request);
    return std::make_unique<PaneView>(session, new QWidget);
}

}  // namespace

TEST(PaneViewTest, DisplayNameRules) {
    Ombry::Testing::qtApp();
    const std::string home = QDir::homePath().toStdString();
    const auto remote = SSHTarget::make("build.example", std::string("ci"), std::nullopt);
    ASSERT_TRUE(remote);
    // The name comes from the first source that has something to give: a non-empty custom name,
    // then the trimmed title, then the remote target, then the last part of the directory, then
    // "Shell". A title of "~" counts as none, which is why the first row gives "Shell"; in the
    // second row the home directory itself gives "~". A trailing slash is ignored, so "/srv/work/"
    // gives "work".
    const struct {
        const char* title;
        std::optional<std::string> customName;
        std::optional<std::string> directory;
        bool isRemote;
        QString expected;
    } cases[] = {
        {"~", std::nullopt, std::nullopt, false, "Shell"},
        {" ~\t", std::nullopt, home, false, "~"},
        {"", std::nullopt, std::string("/srv/work/"), false, "work"},
        {"", std::nullopt, std::string("/srv/work"), true,
         QString::fromStdString(remote->displayName())},
        {"  vim  ", std::nullopt, std::string("/srv"), false, "vim"},
        {"vim", std::string(), std::string("/srv"), false, "vim"},  // an empty custom name is none
        {"vim", std::string("build"), std::string("/srv"), true, "build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto pane = makePane(c.directory, c.isRemote ? remote : std::nullopt);
        pane->setTitle(QString::fromUtf8(c.title));
        pane->model().customName = c.customName;
        EXPECT_EQ(pane->displayName(), c.expected);
    }
}

TEST(PaneViewTest, TitleInfoRedactsPrivatePanesAndClampsTheStart) {
    Ombry::Testing::qtApp();
    auto pane = makePane(std::string("/srv/work"));
    pane->setTitle("make");
    // One fixed moment is used for the start time and for the calls below, so the results do not
    // depend on how fast the test runs.
    const auto now = PaneView::Clock::now();
    pane->model().commandStartedAt = now + std::chrono::seconds(30);  // in the future
    auto info = pane->titleInfo(now);
    // The start lies 30 seconds ahead, so the elapsed time would be -30; it is held at 0.
    EXPECT_EQ(info.status, PaneTitleInfo::Status(PaneTitleInfo::Running{0}));
    EXPECT_EQ(info.name, "make");
    EXPECT_FALSE(info.redacted);
    pane->model().atPrompt = true;  // at a prompt the start time is not read
    EXPECT_EQ(pane->titleInfo(now).status, PaneTitleInfo::Status(PaneTitleInfo::NoStatus{}));

    pane->session().setPrivate(true);
    info = pane->titleInfo(now);
    EXPECT_TRUE(info.redacted);
    // The program's title "make" is hidden in a private pane, but a custom name, set below, is
    // still shown.
    EXPECT_EQ(info.name, "Private Session");
    EXPECT_EQ(info.branch, std::nullopt);
    pane->model().customName = "build";
    EXPECT_EQ(pane->titleInfo(now).name, "build");

    // A hostile program title is shown without its controls and bounded.
    pane->session().setPrivate(false);
    // A custom name goes before the title, so it has to be cleared for the long title to be used
    // at all.
    pane->model().customName.reset();
    pane->setTitle(QString::fromUtf8("\x1b]0;x\x07") + QString(10 * 1024, QLatin1Char('t')));
    info = pane->titleInfo(now);
    EXPECT_EQ(info.name.size(), PaneTitleInfo::maximumShownCharacters);
    EXPECT_FALSE(info.name.contains(QChar(0x1b)));
}

TEST(PaneViewTest, PrivateToggleTitleToastAndMenuState) {
    Ombry::Testing::qtApp();
    auto pane = makePane();
    pane->resize(800, 400);
    QStringList titles;
    pane->onTitleChange = [&](const QString& title) { titles << title; };
    ASSERT_TRUE(pane->respondsTo("togglePrivateSession:"));
    pane->perform("togglePrivateSession:", 0);
    EXPECT_TRUE(pane->isPrivate());
    EXPECT_EQ(pane->validate("togglePrivateSession:").checked, true);
    EXPECT_EQ(pane->toastText(), PaneView::privateOnToast);
    pane->perform("togglePrivateSession:", 0);
    EXPECT_FALSE(pane->isPrivate());
    EXPECT_EQ(pane->toastText(), PaneView::privateOffToast);
    // Comparing the whole list also proves that each toggle reports its title exactly once. With
    // no title or directory to show, the second report is "Ombry".
    EXPECT_EQ(titles, (QStringList{"Private Session", "Ombry"}));
}

// A toast stays as long as its text takes to read: at least two seconds to find it plus a
// reading pace of 200 words a minute (60 ms a character), so the two- to four-line "no model"
// sentence stays long enough; the pointer resting on it keeps it, a click dismisses it.
TEST(PaneViewTest, ToastsStayAsLongAsTheyTakeToRead) {
    Ombry::Testing::qtApp();
    auto pane = makePane();
    pane->resize(420, 300);
    pane->show();
    const QString noModel =
        QCoreApplication::translate("LocalAIActions", LocalAIActions::noModelBlock);
    // The reason is repeated to pass 200 characters, which at 60 ms each plus 2000 ms is more than
    // 14 seconds.
    const QString longReason =
        QCoreApplication::translate("LocalAIActions", LocalAIActions::noModelBecause)
            .arg(QString(QStringLiteral("the model file could not be read; check that it is a "
                                        "GGUF file of the family the panel names and that the "
                                        "disk holds it whole. "))
                     .repeated(2));
    for (const QString& text : {QStringLiteral("14 pt"), noModel, longReason}) {
        SCOPED_TRACE(text.toStdString());
        pane->showToast(text);
        // "14 pt" has 5 characters, so it must stay for 2000 + 300 = 2300 ms. However long the
        // text, 30 seconds is the most, and the 100 ms of slack covers the time between showing
        // the toast and reading its countdown.
        const int readable = 2000 + 60 * int(text.size());
        EXPECT_GE(pane->toastMillisecondsLeft(), std::min(readable, 30000) - 100);
        EXPECT_LE(pane->toastMillisecondsLeft(), 30000);
    }
    EXPECT_GE(pane->toastMillisecondsLeft(), 12000);  // the long reason, once 12 s at most

    auto* toast = pane->findChild<QLabel*>(QStringLiteral("paneToast"));
    ASSERT_NE(toast, nullptr);
    // The events are sent straight to the label, so the test does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(toast, &enter);
    // Zero here means that the countdown is stopped, not that the toast has run out: its text is
    // still there, and leaving starts the countdown again.
    EXPECT_EQ(pane->toastMillisecondsLeft(), 0);
    EXPECT_EQ(pane->toastText(), longReason);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(toast, &leave);
    EXPECT_GT(pane->toastMillisecondsLeft(), 0);
    QTest::mouseClick(toast, Qt::LeftButton);
    EXPECT_EQ(pane->toastText(), QString());
}
