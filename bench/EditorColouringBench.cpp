// The editor window's keystroke-to-repaint: one character typed into a large document, coloured
// incrementally, laid out and painted; beside it the full recolouring pass over the same text.
#include <benchmark/benchmark.h>

#include <QTextCursor>
#include <QTextDocument>

#include "app/editor/EditorTextView.h"
#include "app/editor/GitMessageHighlighter.h"
#include "app/editor/LineNumberRuler.h"
#include "bench/QtBenchApplication.h"

namespace {

// Lines of a commit message body (some over the limit) or of a shell script, up to `bytes`.
QString documentOf(qsizetype bytes, bool git) {
    const QString line =
        git ? QStringLiteral(
                  "A body line that explains the change in some detail, and it runs "
                  "past the seventy-two unit limit.\n")
            : QStringLiteral(
                  "for f in \"$@\"; do printf '%s\\n' \"$f\" | grep -v '^#' >> out.txt; done\n");
    QString text =
        git ? QStringLiteral("Subject of the message\n\n") : QStringLiteral("#!/bin/sh\n");
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

// The view typed into, shown with its cursor in the middle of the document. Laying out and
// colouring 20 MB takes seconds, so the latest view made is kept for the next run of the same
// benchmark (the benchmark library runs it again to find its iteration count), hidden between
// runs. Like the application it belongs to, the last one is never destroyed.
Ombry::EditorTextView& typingView(Ombry::SyntaxKind kind, qsizetype bytes) {
    struct Kept {
        Ombry::SyntaxKind kind;
        qsizetype bytes = 0;
        Ombry::EditorTextView* view = nullptr;
    };
    static Kept kept;
    if (kept.view && kept.kind == kind && kept.bytes == bytes) {
        kept.view->show();
        QCoreApplication::processEvents();
        return *kept.view;
    }
    delete kept.view;
    kept = {kind, bytes, new Ombry::EditorTextView(kind, nullptr)};
    Ombry::EditorTextView& view = *kept.view;
    view.resize(760, 560);
    view.setPlainText(documentOf(bytes, kind != Ombry::SyntaxKind::shell));
    view.show();
    QCoreApplication::processEvents();
    QTextCursor cursor(view.document()->findBlockByNumber(view.document()->blockCount() / 2));
    view.setTextCursor(cursor);
    view.centerCursor();
    QCoreApplication::processEvents();
    return view;
}

void typeAndRepaint(benchmark::State& state, Ombry::SyntaxKind kind, qsizetype bytes) {
    OmbryBench::application();
    Ombry::EditorTextView& view = typingView(kind, bytes);
    for (auto _ : state) {
        view.textCursor().insertText(QStringLiteral("x"));
        view.viewport()->repaint();
        view.ruler()->repaint();
    }
    view.hide();
    state.SetLabel(std::to_string(bytes) + " bytes");
}

void BM_EditorKeystrokeGitMessage1MB(benchmark::State& state) {
    typeAndRepaint(state, Ombry::SyntaxKind::gitMessage, 1 << 20);
}
void BM_EditorKeystrokeGitMessage20MB(benchmark::State& state) {
    typeAndRepaint(state, Ombry::SyntaxKind::gitMessage, 20 << 20);
}
void BM_EditorKeystrokeShell20MB(benchmark::State& state) {
    typeAndRepaint(state, Ombry::SyntaxKind::shell, 20 << 20);
}

// The full recolouring pass: every line's spans over the whole text.
void fullPass(benchmark::State& state, qsizetype bytes) {
    const QString text = documentOf(bytes, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(Ombry::GitMessageHighlighter::fullPass(text, false));
    state.SetLabel(std::to_string(bytes) + " bytes");
}

// The same full pass applied to the document: every block recoloured.
void BM_EditorRecolourAllGitMessage1MB(benchmark::State& state) {
    OmbryBench::application();
    QTextDocument document;
    document.setPlainText(documentOf(1 << 20, true));
    Ombry::GitMessageSyntaxHighlighter highlighter(&document, false);
    for (auto _ : state) highlighter.rehighlight();
}

void BM_EditorFullPassGitMessage1MB(benchmark::State& state) {
    fullPass(state, 1 << 20);
}
void BM_EditorFullPassGitMessage20MB(benchmark::State& state) {
    fullPass(state, 20 << 20);
}

}  // namespace

BENCHMARK(BM_EditorKeystrokeGitMessage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorKeystrokeGitMessage20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorKeystrokeShell20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRecolourAllGitMessage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFullPassGitMessage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFullPassGitMessage20MB)->Unit(benchmark::kMillisecond);
