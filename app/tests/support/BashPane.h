// Test panes: a real bash on a pseudo-terminal behind the pane-session interface, under a plain
// widget that types its key presses into the shell and keeps its output as text. Only for
// testing the tab's layout, focus, input routing and exits; it draws no terminal.
#pragma once

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <mutex>

#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "pty/process/PTYProcess.h"

namespace Ombry::Testing {

class BashPaneSession final : public TermMux::PaneSession {
  public:
    explicit BashPaneSession(const Ombry::PaneLaunchRequest& request) : target(request.remote) {
        std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}, {"HOME", "/tmp"},
                                               {"HISTFILE", ""},          {"PS1", "$ "},
                                               {"TERM", "dumb"},          {"LANG", "C.UTF-8"}};
        process_ = TermPTY::PTYProcess::create("/bin/bash", {"bash", "--noprofile", "--norc", "-i"},
                                               {100, 30, 0, 0}, request.directory, env);
        directory = request.directory;
    }
    // The process's callbacks may still run on its queue while this session goes away: they
    // reach only the shared part, and do nothing once the session is gone.
    ~BashPaneSession() override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->alive = false;
        }
        process_->terminate();
    }

    void start(ExitCallback onExit, EventCallback onEvent) override {
        onEvent_ = std::move(onEvent);
        process_->onOutput = [shared = shared_](TermPTY::SessionTransport::Bytes bytes) {
            std::lock_guard lock(shared->mutex);
            if (shared->alive)
                shared->output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        };
        process_->onExit = [shared = shared_, onExit](std::int32_t status) {
            std::lock_guard lock(shared->mutex);
            if (!shared->alive) return;
            shared->ended = std::chrono::steady_clock::now();
            onExit(status);
        };
        started_ = std::chrono::steady_clock::now();
        process_->start();
    }
    void terminate() override {
        terminated = true;
        process_->terminate();
    }
    std::optional<std::string> currentDirectory() const override { return directory; }
    const std::optional<Ombry::SSHTarget>& remote() const override { return target; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override {
        auto end = shared_->ended.load();
        if (end == std::chrono::steady_clock::time_point{}) end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - started_).count();
    }
    void reportFocus(bool focused) override { focusReports.push_back(focused); }

    void type(const std::string& text) { process_->write(std::string_view(text)); }
    std::string output() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->output;
    }
    // A host event as the engine would raise it, from the caller's thread.
    void raise(const TermEngine::Event& event) { onEvent_({event, std::nullopt}); }
    pid_t pid() const { return process_->pid(); }

    std::vector<bool> focusReports;
    // What the shell "reported": the request's folder and target unless a test changes them.
    std::optional<std::string> directory;
    std::optional<Ombry::SSHTarget> target;
    std::atomic<bool> terminated{false};

  private:
    std::shared_ptr<TermPTY::PTYProcess> process_;
    TermMux::SessionPrivacyState privacy_;
    struct Shared {
        std::mutex mutex;
        bool alive = true;   // guarded by mutex
        std::string output;  // guarded by mutex
        std::atomic<std::chrono::steady_clock::time_point> ended{};
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    EventCallback onEvent_;
    std::chrono::steady_clock::time_point started_;
};

class TypingSurface final : public QWidget {
  public:
    explicit TypingSurface(BashPaneSession* session) : session_(session) {
        setFocusPolicy(Qt::StrongFocus);
        auto* timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start(100);
    }

  protected:
    // The shell's output as plain lines (escape sequences dropped), so screenshots show which
    // shell runs where.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        static const QRegularExpression escapes(
            QStringLiteral(R"(\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r)"));
        QString text = QString::fromStdString(session_->output()).remove(escapes);
        QStringList lines = text.split(QLatin1Char('\n'));
        QFont font(QStringLiteral("monospace"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor(220, 220, 220));
        const int lineHeight = painter.fontMetrics().height();
        const int visible = std::max(1, height() / lineHeight - 1);
        int y = lineHeight;
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - visible); i < lines.size();
             ++i, y += lineHeight)
            painter.drawText(8, y, lines[i]);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            session_->type("\r");
        else
            session_->type(event->text().toStdString());
    }

  private:
    BashPaneSession* session_;
};

inline BashPaneSession& bashOf(Ombry::PaneView* pane) {
    return static_cast<BashPaneSession&>(pane->session());
}
// The pane's session, kept alive for a test that looks at it after the pane was closed.
inline std::shared_ptr<BashPaneSession> keptBashOf(Ombry::PaneView* pane) {
    return std::static_pointer_cast<BashPaneSession>(pane->model().sharedSession());
}

// Makes the tests' tab services make these panes, and answers them; every pane runs a real bash.
inline TabServices& useBashPanes() {
    useSessionPanes(
        [](const Ombry::PaneLaunchRequest& request) {
            return std::make_shared<BashPaneSession>(request);
        },
        [](const std::shared_ptr<TermMux::WorkspacePane>& made) {
            auto* session = static_cast<BashPaneSession*>(made->sharedSession().get());
            return new Ombry::PaneView(made, new TypingSurface(session));
        });
    return Ombry::Testing::testTabServices();
}

}  // namespace Ombry::Testing
