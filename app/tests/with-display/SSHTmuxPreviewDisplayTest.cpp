// The tmux preview end to end on a real X server: the form picks the loopback sshd's saved host
// and types a session name, the preview runs the hardened plan through ssh to a real tmux on the
// host, and the session's windows appear as read-only native tabs with tmux's titles, splits and
// pane text (kept as a picture); typing, pasting and dropping reach nothing on the host, and
// closing a tab asks before it detaches, leaving the session running. The panes draw with the
// settings' font family and colour theme, live.
#include "TermView/tests/support/ViewTestSupport.h"
// (keep)
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "TermFrame/frame/FrameVisitor.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/settings/TmuxPreviewAppearance.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TmuxPreviewHost.h"
#include "app/tests/support/WindowManager.h"  // xdotool
#include "app/tmux/TmuxNativeRendererFactory.h"
#include "app/tmux/TmuxNativeTabWindow.h"
#include "app/tmux/TmuxNativeWindowHost.h"
#include "app/tmux/TmuxNativeWindowHosts.h"

namespace {

using Ombry::TmuxNativeAttachmentPresenter;
using Ombry::Testing::spinUntil;
using Renderer = Ombry::TmuxNativeRendererFactory::Renderer;

struct SSHTmuxPreviewDisplay : Ombry::Testing::TmuxPreviewHost {
    void SetUp() override {
        TmuxPreviewHost::SetUp();
        tmux("new-session -d -s work -x 80 -y 24 /bin/sh");
        tmux("split-window -h -t work:0 /bin/sh");
        tmux("new-window -t work: /bin/sh");
        tmux("select-window -t work:0");
        server.run({"send-keys", "-t", "work:0.0", "echo preview-marker", "Enter"});
        // The saved profile's own session is another one: the typed name is what counts.
        auto profile = savedProfile();
        profile.tmuxSession = "main";
        store.save(profile);
    }

    TmuxNativeAttachmentPresenter* presenter() const {
        return panel.attachments().empty() ? nullptr : panel.attachments().begin()->second.data();
    }
    QStringList titles() const {
        QStringList out;
        if (auto* shown = presenter())
            for (auto* window : shown->orderedWindows()) out << window->title();
        return out;
    }
    // The text tmux's first pane of window 0 shows in the preview.
    std::string previewedText(const TermMux::TmuxNativeProjection::PaneID& pane) const {
        const auto runtime = presenter()->coordinator()->runtime<Renderer>();
        const auto installed = runtime ? runtime->pane(pane) : std::nullopt;
        std::string text;
        if (installed)
            for (const auto& line : installed->surface->engine()->viewportLines()) text += line + "\n";
        return text;
    }
    std::string hostPane() { return tmux("capture-pane -p -t work:0.0"); }
    // Picks the loopback host in the form, types the session name and presses "Preview".
    void choosePreview(const char* session) {
        panel.show();
        ASSERT_EQ(alerts.size(), 1u);
        alerts.front()->findChild<QComboBox*>()->setCurrentIndex(1);
        alerts.front()->findChild<QLineEdit*>()->setText(session);
        alerts.front()->secondButton()->click();
    }
    Ombry::TmuxReadOnlyPaneView* view(const TermMux::TmuxNativeProjection::PaneID& pane) const {
        return Ombry::TmuxNativeWindowHosts::of(*presenter()->coordinator())->cache().view(pane);
    }
    // Closes the preview's first tab and answers "Detach".
    void detach() {
        presenter()->orderedWindows().front()->performClose();
        ASSERT_FALSE(alerts.empty());
        alerts.back()->secondButton()->click();
        ASSERT_TRUE(spinUntil([&] { return panel.attachments().empty(); }));
    }
};

// The pane's bottom-right corner, where no text is drawn: its background.
QColor drawnBackground(QWidget* view) {
    const QImage image = Ombry::Testing::onScreen(view);
    return QColor(image.pixel(image.width() - 4, image.height() - 4));
}
bool drawsColour(QWidget* view, const QColor& colour) {
    const QImage image = Ombry::Testing::onScreen(view);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour) return true;
    return false;
}
// The default colours the pane's frame draws with (foreground, background).
std::pair<TermEngine::RGB, TermEngine::RGB> frameColours(Ombry::TmuxReadOnlyPaneView* view) {
    struct Header final : TermEngine::FrameVisitor {
        std::pair<TermEngine::RGB, TermEngine::RGB> colours;
        void beginFrame(const TermEngine::FrameHeader& header) override {
            colours = {header.foreground, header.background};
        }
    } header;
    view->surfaceSession()->frameSource()->visitFrame(header, true, nullptr);
    return header.colours;
}

// A hosts file written by hand in the wrong shape: the form says what is wrong with it before
// the way to SSH Hosts.
TEST_F(SSHTmuxPreviewDisplay, AHostsFileInTheWrongShapeIsNamedInTheForm) {
    OmbryLibrary::Testing::writeFile(store.file(),
                                     R"({"hosts": {"destination": "box.example"}})");
    panel.show();
    ASSERT_EQ(alerts.size(), 1u);
    auto* alert = alerts.front().data();
    const std::string expected = "The SSH hosts file " + store.file().string() +
                                 " is not a valid list of hosts. Save an SSH profile in SSH "
                                 "Hosts before opening a preview.";
    EXPECT_EQ(alert->informativeText().toStdString(), expected);
    ASSERT_TRUE(spinUntil([&] { return alert->isVisible(); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(alert), "tmux-preview-hosts-file-wrong");
    alert->firstButton()->click();
    EXPECT_FALSE(panel.isChoosing());
}

TEST_F(SSHTmuxPreviewDisplay, PreviewsTheSessionReadOnlyAndDetachesOnRequest) {
    ASSERT_TRUE(spinUntil([&] { return hostPane().find("preview-marker") != std::string::npos; }));
    ASSERT_NO_FATAL_FAILURE(choosePreview("work"));

    ASSERT_TRUE(spinUntil([&] { return titles().size() == 2; }, std::chrono::seconds(30)))
        << (alerts.size() > 1 && alerts.back() ? alerts.back()->informativeText().toStdString()
                                                : std::string());
    EXPECT_EQ(titles(), QStringList({"tmux \u00B7 0", "tmux \u00B7 1"}));
    auto* window = presenter()->orderedWindows().front();
    auto* host = window->host();
    ASSERT_EQ(host->visiblePaneIDs().size(), 2u);
    EXPECT_DOUBLE_EQ(host->layoutTree()->root()->ratio, 40.0 / 79.0);
    const auto left = host->visiblePaneIDs()[0];
    // tmux sends a control client no output written before it attached, so the pane starts
    // empty; what the pane prints after the attachment reaches it live.
    server.run({"send-keys", "-t", "work:0.0", "echo live-marker", "Enter"});
    ASSERT_TRUE(
        spinUntil([&] { return previewedText(left).find("live-marker") != std::string::npos; }))
        << previewedText(left);

    QWidget* group = window->tabGroup();
    ASSERT_TRUE(spinUntil([&] { return group->windowHandle() && group->windowHandle()->isExposed(); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group), "tmux-preview-over-ssh");

    // Typing, pasting and dropping into the pane view change nothing on the host.
    auto* view = Ombry::TmuxNativeWindowHosts::of(*presenter()->coordinator())->cache().view(left);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClicks(view, "echo typed-text");
    QTest::keyClick(view, Qt::Key_Return);
    QGuiApplication::clipboard()->setText("echo pasted-text\n");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QMimeData dropped;
    dropped.setText("echo dropped-text\n");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    server.run({"send-keys", "-t", "work:0.0", "echo after-input", "Enter"});
    ASSERT_TRUE(spinUntil([&] { return hostPane().find("after-input") != std::string::npos; }));
    ASSERT_TRUE(
        spinUntil([&] { return previewedText(left).find("after-input") != std::string::npos; }));
    const auto shown = hostPane();
    for (const char* never : {"typed-text", "pasted-text", "dropped-text"})
        EXPECT_EQ(shown.find(never), std::string::npos) << never << "\n" << shown;

    // tmux adds and closes windows: the tabs follow.
    tmux("new-window -t work: /bin/sh");
    ASSERT_TRUE(spinUntil([&] { return titles().size() == 3; }));
    tmux("kill-window -t work:2");
    ASSERT_TRUE(spinUntil([&] { return titles().size() == 2; }));

    // Closing asks; "Keep Connected" keeps the preview, "Detach" ends it without an alert.
    const auto asked = alerts.size();
    window = presenter()->orderedWindows().front();
    window->performClose();
    ASSERT_EQ(alerts.size(), asked + 1);
    EXPECT_EQ(alerts.back()->text(), "Detach from tmux?");
    EXPECT_EQ(alerts.back()->informativeText(),
              "The tmux session and programs continue running after you detach.");
    EXPECT_EQ(window->attachedSheet(), alerts.back().data());
    alerts.back()->firstButton()->click();  // "Keep Connected"
    EXPECT_FALSE(window->isClosed());
    window->performClose();
    ASSERT_EQ(alerts.size(), asked + 2);
    EXPECT_EQ(alerts.back()->secondButton()->text(), "Detach");
    alerts.back()->secondButton()->click();
    ASSERT_TRUE(spinUntil([&] { return panel.attachments().empty(); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(alerts.size(), asked + 2);  // no failure alert
    EXPECT_EQ(tmux("display-message -p -t work #{session_name}"), "work\n");
}

// The preview's panes draw with the font family and the colour theme of ombry.toml from the
// start, follow a change of either at once, and a pane tmux adds later opens with what is set
// then.
TEST_F(SSHTmuxPreviewDisplay, PanesDrawWithTheSettingsFontAndThemeAndFollowAChange) {
    using OmbryLibrary::ConfigurationKey;
    using OmbryLibrary::ConfigurationValue;
    Ombry::Testing::SettingsFolder settings;
    settings.write("schema_version = 1\n");
    std::filesystem::create_directories(settings.folder / "themes");
    std::ofstream(settings.folder / "themes" / "night")
        << "background = #102030\nforeground = #e0d0c0\n";
    std::ofstream(settings.folder / "themes" / "dawn")
        << "background = #f4ecd8\nforeground = #5a2a0a\n";
    const QColor nightBackground(0x10, 0x20, 0x30), nightText(0xe0, 0xd0, 0xc0);
    const QColor dawnBackground(0xf4, 0xec, 0xd8), dawnText(0x5a, 0x2a, 0x0a);
    const std::optional<std::string> dejaVu = "DejaVu Sans Mono";
    auto configuration = settings.configuration();
    configuration->start();
    configuration->setValue(ConfigurationValue::text("DejaVu Sans Mono"),
                            ConfigurationKey::fontFamily, false);
    configuration->setValue(ConfigurationValue::text("night"), ConfigurationKey::colorTheme, false);
    ASSERT_EQ(configuration->errorMessage(), std::nullopt);
    // The panel lets go of the configuration before it goes.
    struct Forget {
        Ombry::SSHTmuxPreviewPanel& panel;
        ~Forget() { panel.services().dressPane = nullptr; }
    } forget{panel};
    Ombry::dressTmuxPreviewPanes(panel, *configuration);

    ASSERT_NO_FATAL_FAILURE(choosePreview("work"));
    ASSERT_TRUE(spinUntil([&] { return titles().size() == 2; }, std::chrono::seconds(30)));
    auto* host = presenter()->orderedWindows().front()->host();
    ASSERT_EQ(host->visiblePaneIDs().size(), 2u);
    auto* left = view(host->visiblePaneIDs()[0]);
    auto* right = view(host->visiblePaneIDs()[1]);
    server.run({"send-keys", "-t", "work:0.0", "echo night-marker", "Enter"});
    ASSERT_TRUE(spinUntil([&] {
        return previewedText(host->visiblePaneIDs()[0]).find("night-marker") != std::string::npos;
    }));
    for (auto* pane : {left, right}) {
        EXPECT_EQ(pane->fontFamily(), dejaVu);
        EXPECT_TRUE(spinUntil([&] { return drawnBackground(pane) == nightBackground; }))
            << drawnBackground(pane).name().toStdString();
    }
    EXPECT_TRUE(spinUntil([&] { return drawsColour(left, nightText); }));
    const auto dejaVuGrid = left->grid();
    QWidget* group = presenter()->orderedWindows().front()->tabGroup();
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group), "tmux-preview-night-dejavu");

    // Both settings changed while the preview runs: the open panes follow at once.
    configuration->setValue(ConfigurationValue::text(""), ConfigurationKey::fontFamily, false);
    configuration->setValue(ConfigurationValue::text("dawn"), ConfigurationKey::colorTheme, false);
    server.run({"send-keys", "-t", "work:0.0", "echo dawn-marker", "Enter"});
    for (auto* pane : {left, right}) {
        EXPECT_EQ(pane->fontFamily(), std::nullopt);
        EXPECT_TRUE(spinUntil([&] { return drawnBackground(pane) == dawnBackground; }))
            << drawnBackground(pane).name().toStdString();
    }
    EXPECT_TRUE(spinUntil([&] { return drawsColour(left, dawnText); }));
    // The terminal's own font has other cells than DejaVu Sans Mono: the grid is refitted.
    EXPECT_NE(left->grid(), dejaVuGrid);
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group), "tmux-preview-dawn-own-font");

    // A window tmux opens now: its pane is made with the settings in effect.
    configuration->setValue(ConfigurationValue::text("DejaVu Sans Mono"),
                            ConfigurationKey::fontFamily, false);
    tmux("new-window -t work: /bin/sh");
    ASSERT_TRUE(spinUntil([&] { return titles().size() == 3; }));
    auto* added = presenter()->orderedWindows().back()->host();
    ASSERT_EQ(added->visiblePaneIDs().size(), 1u);
    auto* made = view(added->visiblePaneIDs()[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->fontFamily(), dejaVu);
    const std::pair<TermEngine::RGB, TermEngine::RGB> dawn{{0x5a, 0x2a, 0x0a}, {0xf4, 0xec, 0xd8}};
    EXPECT_EQ(frameColours(made), dawn);
    EXPECT_EQ(left->fontFamily(), dejaVu);

    ASSERT_NO_FATAL_FAILURE(detach());
}

// Return typed in the session field presses "Preview" once the profile and the name make a
// selection; before that (no name yet) it answers nothing and the form stays.
TEST_F(SSHTmuxPreviewDisplay, ReturnInTheSessionFieldPressesPreview) {
    panel.show();
    ASSERT_EQ(alerts.size(), 1u);
    auto* form = alerts.front().data();
    form->findChild<QComboBox*>()->setCurrentIndex(1);
    auto* field = form->findChild<QLineEdit*>();
    form->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return form->isActiveWindow() && field->hasFocus(); }));
    Ombry::Testing::xdotool({"key", "--clearmodifiers", "Return"});
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    ASSERT_EQ(alerts.size(), 1u);
    ASSERT_TRUE(alerts.front()) << "Return without a session name answered the form";
    EXPECT_TRUE(form->isVisible());

    Ombry::Testing::xdotool({"type", "--clearmodifiers", "work"});
    ASSERT_TRUE(spinUntil([&] { return field->text() == "work"; }));
    Ombry::Testing::xdotool({"key", "--clearmodifiers", "Return"});
    // The form answered "Preview": it closed and the preview started.
    ASSERT_TRUE(spinUntil([&] { return !alerts.front() || !alerts.front()->isVisible(); }))
        << "Return with a session name did not press Preview";
    ASSERT_TRUE(spinUntil([&] { return titles().size() == 2 || alerts.size() > 1; },
                          std::chrono::seconds(30)));
    if (alerts.size() == 1) {
        presenter()->orderedWindows().front()->performClose();
        ASSERT_EQ(alerts.size(), 2u);
        alerts.back()->secondButton()->click();  // "Detach"
        ASSERT_TRUE(spinUntil([&] { return panel.attachments().empty(); }));
    }
}

}  // namespace
