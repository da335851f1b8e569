// The prompt entry's per-keystroke work, each goal one frame interval (16.7 ms): one palette
// keystroke over the full main menu and 50 user actions, and lexing plus formatting a 64 KiB
// command line in the editor panel's text view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "app/library/ShellHighlightPainter.h"
#include "app/menu/MainMenu.h"
#include "app/palette/ActionPalette.h"
#include "app/pane/PaneView.h"
#include "app/settings/AppActions.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

namespace {

// Both benchmarks call this first. The QApplication is made on the first call and kept for the
// rest of the process, because Qt allows one per process. The platform variable has to be set
// before the constructor, which reads it.
QApplication& application() {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "ombry-bench-prompt-entry";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A private settings folder whose actions.toml holds 50 palette actions.
void writeUserActions() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/ombry-bench-actions-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("OMBRY_CONFIG", (folder + "/ombry.toml").c_str(), 1);
    // Only actions.toml is written; the ombry.toml that OMBRY_CONFIG names in the same folder is
    // not created here.
    std::ofstream file(folder + "/actions.toml");
    file << "schema_version = 1\n\n";
    for (int n = 0; n < 50; ++n)
        file << "[[action]]\nid = \"bench-" << n << "\"\ntitle = \"Bench action " << n
             << "\"\ninsert = \"echo " << n << "\"\n\n";
}

// A pane session with no process behind it: start drops both callbacks, so no exit or event is
// ever reported.
struct BenchPane final : TermMux::PaneSession {
    void start(ExitCallback, EventCallback) override {}
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<Ombry::SSHTarget>& remote() const override { return target; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}
    std::optional<Ombry::SSHTarget> target;
    TermMux::SessionPrivacyState privacy;
};

// The setup runs again each time the library calls this function to settle the iteration count,
// but only the loop is timed.
void PaletteKeystroke(benchmark::State& state) {
    application();
    writeUserActions();
    static auto bar = Ombry::MainMenu::make(false);
    // Installed before the tab opens, so that its panes get a BenchPane.
    Ombry::Testing::useSessionPanes(
        [](const Ombry::PaneLaunchRequest&) { return std::make_shared<BenchPane>(); });
    auto* tab = Ombry::TabContentView::open(Ombry::Testing::testTabServices(),
                                            Ombry::Testing::testWorkspace(), {}, {960, 600});
    auto* window = Ombry::TerminalWindow::make(tab, {960, 600});
    window->makeKeyAndOrderFront();
    // Set by hand, as BenchPane runs no shell that could report a prompt.
    tab->focused()->model().atPrompt = true;
    // Offscreen no window manager activates the window: the palette needs a key window.
    QApplication::setActiveWindow(window->contentWidget()->window());
    Ombry::ActionPalette palette{Ombry::Testing::testWorkspace()};
    palette.menuBar = [] { return bar.get(); };
    palette.show(QString());
    // Taken before the loop sets a query, to show how many of the 50 written actions the palette
    // lists.
    state.counters["userActions"] =
        double(std::count_if(palette.rows().begin(), palette.rows().end(),
                             [](const auto& row) { return row.id.starts_with("user:"); }));
    const QString queries[] = {QStringLiteral("s"), QStringLiteral("sp"), QStringLiteral("spl")};
    std::size_t rows = 0;
    int index = 0;
    for (auto _ : state) {
        // The queries run s, sp, spl and then s again, so no iteration sets the text that is
        // already there.
        palette.searchField()->setText(queries[index++ % 3]);
        rows += palette.rows().size();
    }
    benchmark::DoNotOptimize(rows);
    // The row count of the last query set, not of the whole palette.
    state.counters["entries"] = double(palette.rows().size());
    palette.dismiss(false);
    window->close();
}
BENCHMARK(PaletteKeystroke)->Unit(benchmark::kMillisecond);

void Lex64KiBAndFormat(benchmark::State& state) {
    application();
    std::string line;
    // The piece is 87 bytes, and 753 whole copies fit below the limit, which makes 65,511 bytes
    // with no copy cut short.
    const std::string piece =
        "sudo -E FOO=1 git log --oneline \"$HOME/a b\" | grep -v '^x' >> out.txt && echo ${X} # "
        "c\n";
    while (line.size() + piece.size() <= 65536) line += piece;
    QPlainTextEdit view;
    view.resize(640, 300);
    view.setPlainText(QString::fromStdString(line));
    bool flip = false;
    for (auto _ : state) {
        // One typed character changes the text; the whole text is lexed and formatted again.
        QTextCursor cursor(view.document());
        // Position 10 lies inside FOO: the insert makes it FOxO, and the next iteration's
        // deleteChar removes that x. The text therefore alternates between two lengths and does
        // not grow with the iteration count.
        cursor.setPosition(10);
        if (flip)
            cursor.deleteChar();
        else
            cursor.insertText(QStringLiteral("x"));
        flip = !flip;
        Ombry::ShellHighlightPainter::apply(view);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(line.size()));
}
BENCHMARK(Lex64KiBAndFormat)->Unit(benchmark::kMillisecond);

}  // namespace
