// A Warp theme imported into a pane running real bash, on a real X server: the pane's pixels
// take the theme's background, and undo brings the previous background back. Both states are
// kept as pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/entry/AppDelegate.h"
#include "app/menu/MenuDispatcher.h"
#include "app/session/OmbrySession.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/TesseltThemeImport.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::spinUntil;

namespace {

// The colour of the pane's bottom-right corner, where no text is drawn.
QColor corner(QWidget* surface) {
    // The sample lies four pixels in from the right and bottom edges of the grabbed picture: in a
    // picture 900 wide and 520 high it reads pixel (896, 516).
    const QImage image = onScreen(surface);
    return QColor(image.pixel(image.width() - 4, image.height() - 4));
}

// Any row holding something other than spaces counts as the prompt, whatever its text, so the
// answer means "the shell has started" only in a pane where nothing has been printed yet.
bool hasPrompt(PaneView* pane) {
    // The cast is to a reference, so a session of another type throws std::bad_cast here instead
    // of giving a null pointer.
    auto& session = dynamic_cast<OmbrySession&>(pane->session());
    for (const auto& line : session.engine()->viewportLines())
        if (line.find_first_not_of(' ') != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ThemeImportDisplayTest, AWarpThemeRecoloursARealPaneAndUndoRestoresIt) {
    Ombry::Testing::qtApp();
    // The pane factory and the menu are in place before the delegate launches, because the launch
    // itself opens the window whose pane the test uses.
    installTerminalPaneFactory(Ombry::Testing::testTabServices());
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    menu.install(*configuration);
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil(
        [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
    PaneView* pane = window->content()->focused();
    QWidget* surface = pane->surface();
    ASSERT_TRUE(spinUntil([&] { return hasPrompt(pane); }));
    // The prompt is found in the engine's lines, which can be ahead of the screen. The extra time
    // lets the pane draw before its corner is sampled, since the undo is later compared with
    // exactly this colour.
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    const QColor before = corner(surface);
    keepPicture(onScreen(window->content()), "theme-import-before");

    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/dracula.yaml";
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before the chooser opens it.
    std::ofstream(path) << "background: '#282a36'\nforeground: '#f8f8f2'\naccent: '#bd93f9'\n"
                           "terminal_colors:\n  normal:\n    red: '#ff5555'\n";
    ASSERT_TRUE(MenuDispatcher::shared().send("previewWarpTheme:", 0, window->tabGroup()));
    auto* chooser = qobject_cast<QFileDialog*>(window->attachedSheet());
    ASSERT_NE(chooser, nullptr);
    chooser->selectFile(QString::fromStdString(path));
    // QFileDialog's own accept() is protected, so the slot is invoked by name through the
    // meta-object.
    QMetaObject::invokeMethod(chooser, "accept");
    // The chooser was attached as a sheet too, so a non-null sheet is not enough: the object name
    // tells the preview from it.
    ASSERT_TRUE(spinUntil([&] {
        return window->attachedSheet() && window->attachedSheet()->objectName() == "themePreview";
    }));
    QWidget* preview = window->attachedSheet();
    ASSERT_TRUE(spinUntil([&] { return preview->isVisible(); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    keepPicture(onScreen(preview), "theme-import-preview");
    // The button is found by its visible text. If none matches, nothing is clicked and the wait
    // for the sheet to go away fails.
    for (auto* button : preview->findChildren<QPushButton*>())
        if (button->text() == "Apply to This Pane") button->click();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));

    // The same colour as the file's background, '#282a36'. The comparison is exact, so one blended
    // or dimmed pixel in the corner would not match.
    const QColor theme(0x28, 0x2a, 0x36);
    ASSERT_TRUE(spinUntil([&] { return corner(surface) == theme; }))
        << corner(surface).name().toStdString();
    keepPicture(onScreen(window->content()), "theme-import-applied");

    // The undo commands below pass nullptr where the import passed the tab group, so the window is
    // made key again first.
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil(
        [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
    // "Undo Color Import" from the Pane menu, through its own target.
    std::shared_ptr<MenuItem> undo;
    // The action name alone could belong to another undo item, so the target's name has to match
    // as well.
    for (const auto& item : allItems(*menu.bar()))
        if (item->action == "undo:" && item->target == TesseltThemeImport::UndoTarget::name)
            undo = item;
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(MenuDispatcher::shared().validate(*undo, nullptr).enabled);
    ASSERT_TRUE(MenuDispatcher::shared().send(*undo, nullptr));
    ASSERT_TRUE(spinUntil([&] { return corner(surface) == before; }))
        << corner(surface).name().toStdString();
    keepPicture(onScreen(window->content()), "theme-import-undone");
    // The single import was one undo step: the item is enabled before it is sent and disabled once
    // it has been used.
    EXPECT_FALSE(MenuDispatcher::shared().validate(*undo, nullptr).enabled);

    // The loop runs over a copy, so a close that changes the delegate's list cannot invalidate the
    // iteration. The short spin then handles events left by the closes while the menu, delegate
    // and settings still exist.
    for (auto* open : std::vector<TerminalWindow*>(delegate.windows())) open->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
