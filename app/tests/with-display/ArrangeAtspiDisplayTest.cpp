// Arrange mode and a three-pane tab read out of process: a child run of this program shows both
// with AT-SPI on over a private session bus, and python's AT-SPI client reads the tree (labels,
// reading order, custom actions), performs a pane group's "Move right" and a card's "Grab pane",
// and reads the tree changed by them.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/arrange/ArrangeModeView.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;

namespace {

constexpr const char* readyVariable = "OMBRY_ATSPI_READY";

// [first | [second / third]] in a shown window.
TabContentView* threePaneTab(const QStringList& names) {
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), {}, {900, 600});
    tab->focused()->model().customName = names[0].toStdString();
    PaneView* first = tab->focused();
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    tab->focused()->model().customName = names[1].toStdString();
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::vertical);
    tab->focused()->model().customName = names[2].toStdString();
    tab->focus(first, false);
    TerminalWindow::make(tab, QSize(900, 600))->makeKeyAndOrderFront();
    return tab;
}

// The index of the first output line holding the text, or -1.
int lineWith(const QStringList& lines, const QString& text, int from = 0) {
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].contains(text)) return i;
    return -1;
}

}  // namespace

// The child run: shows the two tabs and waits to be ended by the test that started it.
TEST(ArrangeAtspiDisplayTest, DISABLED_Host) {
    const char* ready = std::getenv(readyVariable);
    ASSERT_TRUE(ready);
    Ombry::Testing::qtApp();
    Ombry::Testing::useBashPanes();
    AppDefaults::shared().set("pane.titleBar", "never");
    installTabAccessibility();
    threePaneTab({"A", "B", "C"});
    TabContentView* arranging = threePaneTab({"D", "E", "F"});
    ArrangeModeView::toggle(*arranging, DisplayAccessibility{});
    ASSERT_TRUE(ArrangeModeView::of(*arranging));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    QFile file(QString::fromLocal8Bit(ready));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Ombry::Testing::spinUntil([] { return false; }, std::chrono::seconds(150));
}

TEST(ArrangeAtspiDisplayTest, ArrangeModeAndAThreePaneTabReadOverAtspi) {
    Ombry::Testing::qtApp();
    // The accessibility bus is started on the private bus, as a desktop session starts it.
    Ombry::Testing::PrivateBus bus({"org.a11y.Bus"});
    ASSERT_FALSE(bus.address().isEmpty());
    QTemporaryDir folder;
    const QString ready = folder.filePath("ready");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(readyVariable, ready);
    QProcess host;
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QCoreApplication::applicationFilePath(),
               {"--gtest_also_run_disabled_tests",
                "--gtest_filter=ArrangeAtspiDisplayTest.DISABLED_Host"});
    ASSERT_TRUE(host.waitForStarted());
    const bool shown =
        Ombry::Testing::spinUntil([&] { return QFile::exists(ready); }, std::chrono::seconds(60));

    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (shown) {
        reader.start("/usr/bin/python3", {OMBRY_ATSPI_TREE, QString::number(host.processId()),
                                          "A, pane 1 of 3", "Move right", "D, left", "Grab pane"});
        reader.waitForFinished(150'000);
    }
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    host.kill();
    host.waitForFinished();
    ASSERT_TRUE(shown) << "the child run showed nothing";
    ASSERT_EQ(reader.exitCode(), 0) << lines.join('\n').toStdString();

    const int changed = lineWith(lines, "---");
    ASSERT_GT(changed, 0);
    const QStringList before = lines.mid(0, changed);
    const QStringList after = lines.mid(changed + 1);
    // The plain tab: its pane groups in reading order with their custom actions.
    const int a = lineWith(before, "|A, pane 1 of 3, left, half of the tab|");
    const int b = lineWith(before, "|B, pane 2 of 3, top right, a quarter of the tab|");
    const int c = lineWith(before, "|C, pane 3 of 3, bottom right, a quarter of the tab|");
    ASSERT_GE(a, 0) << before.join('\n').toStdString();
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_TRUE(before[a].contains("Move right,Place beside"));
    // Arrange mode: the overlay, its cards in reading order, the action bar.
    const int overlay = lineWith(before, "|Arrange panes|");
    const int d = lineWith(before, "|D, left, half of the tab, selected|", overlay);
    const int e = lineWith(before, "|E, top right, a quarter of the tab|", overlay);
    const int f = lineWith(before, "|F, bottom right, a quarter of the tab|", overlay);
    const int bar = lineWith(before, "|Arrange actions|", overlay);
    ASSERT_GE(overlay, 0);
    EXPECT_LT(overlay, d);
    EXPECT_LT(d, e);
    EXPECT_LT(e, f);
    EXPECT_LT(f, bar);
    EXPECT_TRUE(before[d].contains("Grab pane")) << before[d].toStdString();
    EXPECT_TRUE(before[d].endsWith("|selected"));
    // The actions ran in the child: A swapped right, D grabbed.
    EXPECT_EQ(lineWith(after, "|A, pane 1 of 3"), -1) << after.join('\n').toStdString();
    EXPECT_GE(lineWith(after, ", pane 1 of 3, left, half of the tab|"), 0);
    EXPECT_GE(lineWith(after, "|D, left, half of the tab, grabbed|"), 0);
}
