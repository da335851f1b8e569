/*
 * Key events are sent to the view and observed at two points: the fanout hook logs the engine key
 * event made from each, and the stream host collects the bytes the program would read. A user
 * input gate and a typed-text hook can each stop a press before it gets to either point. Most
 * tests send events directly to a view without a window, and only the last one needs real focus.
 * Both logs grow until emptied, so tests clear them between steps.
 */
#include <QKeyEvent>
#include <QMainWindow>
#include <QtTest/QTest>

#include "TermView/tests/support/ViewTestSupport.h"

// Key events into engine key events and the bytes the program receives, through a stream
// session whose host collects them.
namespace TermView::Testing {
namespace {

using TermEngine::KeyInput;
using TermEngine::Modifiers;
using TermView::OptionMetaMode;
using TermView::TerminalSurfaceView;

// A view whose typed-text hook swallows the keys the test names.
class HookedView final : public TerminalSurfaceView {
  public:
    using TerminalSurfaceView::TerminalSurfaceView;
    // Searched for the key's text. While it is empty no typed character is found in it, so keys
    // pass through.
    std::string swallowed;
    std::vector<std::optional<std::string>> hookTexts;

  protected:
    // Returning true tells the view that the key has been dealt with. The text is recorded first,
    // so swallowed keys are logged as well, and a key without text is never swallowed.
    bool handleTypedText(const QKeyEvent&, const std::optional<std::string>& text,
                         Modifiers) override {
        hookTexts.push_back(text);
        return text && swallowed.find(*text) != std::string::npos;
    }
};

class KeyboardInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        session = host.session();
        view = std::make_unique<HookedView>(session, std::make_unique<FakeDrawing>(record));
        // The fanout sees the key event itself, which tells apart fields that the bytes alone
        // would not show.
        view->keyFanout = [this](const KeyInput& key, const std::optional<std::string>&) {
            keys.push_back(key);
        };
    }

    void press(int key, Qt::KeyboardModifiers mods, const QString& text, bool repeat = false) {
        // No native key codes are given, so an Alt press made here does not say which side it came
        // from.
        QKeyEvent event(QEvent::KeyPress, key, mods, text, repeat);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void release(int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent event(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    StreamHost host;
    std::shared_ptr<TermSession::StreamTerminalSession> session;
    std::shared_ptr<FakeDrawing::Record> record = std::make_shared<FakeDrawing::Record>();
    std::unique_ptr<HookedView> view;
    std::vector<KeyInput> keys;
};

TEST_F(KeyboardInputTest, KeysBecomeEngineKeyEventsAndTheirBytes) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        OptionMetaMode mode;
        // Empty for keys that type no printable text, even when Qt supplies some: control and c
        // arrives with "\x03", yet the engine gets no text and works from the unshifted character.
        std::optional<std::string> sentText;
        // The modifiers already used up in making the text. Shift turns "a" into "A" and is
        // consumed; Alt is consumed only when it is not meta, which is why it then adds no escape
        // byte.
        std::uint16_t consumed;
        std::uint32_t unshifted;
        bool optionAsMeta;
        std::string bytes;
    };
    // The escape byte and the letter after it are separate literals because a hex escape takes in
    // every hex digit that follows: "\x1bf" would be read as one number.
    const Case cases[] = {
        {"a plain letter", Qt::Key_A, Qt::NoModifier, "a", OptionMetaMode::off, "a", 0, 'a', false,
         "a"},
        {"a shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", OptionMetaMode::off, "A",
         Modifiers::shift, 'a', false, "A"},
        {"control and c", Qt::Key_C, Qt::ControlModifier, "\x03", OptionMetaMode::off, std::nullopt,
         0, 'c', false, "\x03"},
        {"an arrow", Qt::Key_Up, Qt::NoModifier, "", OptionMetaMode::off, std::nullopt, 0, 0, false,
         "\x1b[A"},
        {"enter", Qt::Key_Return, Qt::NoModifier, "\r", OptionMetaMode::off, std::nullopt, 0, '\r',
         false, "\r"},
        {"alt as meta (left)", Qt::Key_F, Qt::AltModifier, "f", OptionMetaMode::left, "f", 0, 'f',
         true,
         "\x1b"
         "f"},
        {"alt and shift as meta", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A",
         OptionMetaMode::both, "A", Modifiers::shift, 'a', true,
         "\x1b"
         "A"},
        {"alt typing its text when meta is off", Qt::Key_F, Qt::AltModifier, "f",
         OptionMetaMode::off, "f", Modifiers::option, 'f', false, "f"},
        {"control and alt are never meta", Qt::Key_A, Qt::AltModifier | Qt::ControlModifier, "\x01",
         OptionMetaMode::both, std::nullopt, 0, 'a', false, "\x1b\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setOptionMetaMode(c.mode);
        // The previous case left its press and release in the log, and the counts below start from
        // zero.
        keys.clear();
        host.take();
        press(c.key, c.mods, c.text);
        ASSERT_EQ(keys.size(), 1u);
        const KeyInput& key = keys[0];
        EXPECT_EQ(key.action, KeyInput::Action::press);
        EXPECT_EQ(key.text, c.sentText);
        EXPECT_EQ(key.consumedMods.rawValue, c.consumed);
        EXPECT_EQ(key.unshiftedCodepoint, c.unshifted);
        EXPECT_EQ(key.optionAsMeta, c.optionAsMeta);
        EXPECT_FALSE(key.composing);
        EXPECT_EQ(host.take(), c.bytes);
        release(c.key, c.mods, c.text);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[1].action, KeyInput::Action::release);
        // A release carries no text but keeps the meta flag of its press, so both halves of a key
        // agree.
        EXPECT_EQ(keys[1].text, std::nullopt);
        EXPECT_EQ(keys[1].optionAsMeta, c.optionAsMeta);
    }
}

TEST_F(KeyboardInputTest, AnAltMetaRepeatKeepsItsFirstCharacterAndOnlyTheAllowedSideIsMeta) {
    view->setOptionMetaMode(OptionMetaMode::left);
    press(Qt::Key_B, Qt::AltModifier, "b");
    // Shift goes down during the repeat and Qt now reports "B", but the repeat still carries the
    // "b" of the first press.
    press(Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, "B", true);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].action, KeyInput::Action::repeat);
    EXPECT_EQ(keys[1].unshiftedCodepoint, 'b');
    EXPECT_TRUE(keys[1].optionAsMeta);
    release(Qt::Key_B, Qt::AltModifier, "b");
    keys.clear();

    // The right Alt key (as the X server names it) is not meta in the left mode.
    QKeyEvent rightAlt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, 108, 0xffea, 0);
    QCoreApplication::sendEvent(view.get(), &rightAlt);
    // The press of Alt itself may be logged and is not of interest. That key is never released
    // here, so the view still takes the right side as held for both presses of F below.
    keys.clear();
    press(Qt::Key_F, Qt::AltModifier, "f");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FALSE(keys[0].optionAsMeta);
    view->setOptionMetaMode(OptionMetaMode::right);
    press(Qt::Key_F, Qt::AltModifier, "f");
    // The log now holds both presses of F, so the last entry is the one made in the right mode.
    EXPECT_TRUE(keys.back().optionAsMeta);
}

TEST_F(KeyboardInputTest, TheGateAndTheHookStopKeysButNotReleases) {
    view->swallowed = "x";
    press(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(host.take(), "");
    // The hook was offered the key, so it was the hook that stopped it before the fanout and the
    // host.
    ASSERT_EQ(view->hookTexts.size(), 1u);
    EXPECT_EQ(view->hookTexts[0], "x");

    int userInputs = 0;
    view->onUserInput = [&] { ++userInputs; };
    view->userInputGate = [] { return false; };
    press(Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_TRUE(keys.empty());
    // A press the gate refuses does not count as user input, so the callback stays silent.
    EXPECT_EQ(userInputs, 0);
    release(Qt::Key_Y, Qt::NoModifier, "y");
    ASSERT_EQ(keys.size(), 1u);  // releases bypass the gate
    EXPECT_EQ(keys[0].action, KeyInput::Action::release);

    view->userInputGate = [] { return true; };
    press(Qt::Key_Z, Qt::NoModifier, "z");
    // Only this press counted; the refused one and the release before it did not.
    EXPECT_EQ(userInputs, 1);
    EXPECT_EQ(host.take(), "z");
}

TEST_F(KeyboardInputTest, ControlKeysGoToTheProgramAndControlShiftToTheMenus) {
    QKeyEvent control(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier, "\x03");
    // Qt events start out accepted, so the flag is cleared first; otherwise the check would pass
    // even if the view did nothing. Accepting a ShortcutOverride makes Qt deliver the key to the
    // widget as a press instead of triggering a shortcut.
    control.ignore();
    QCoreApplication::sendEvent(view.get(), &control);
    EXPECT_TRUE(control.isAccepted());
    QKeyEvent application(QEvent::ShortcutOverride, Qt::Key_C,
                          Qt::ControlModifier | Qt::ShiftModifier, "");
    application.ignore();
    QCoreApplication::sendEvent(view.get(), &application);
    EXPECT_FALSE(application.isAccepted());

    // Tab reaches the program instead of moving the focus.
    QMainWindow window;
    // The window takes ownership of the view, so the fixture's pointer has to give it up or the
    // view would be deleted twice. That pointer is null from here on, and the test goes on through
    // the window's central widget.
    window.setCentralWidget(view.release());
    auto* surface = static_cast<HookedView*>(window.centralWidget());
    window.show();
    surface->setFocus();
    // Drops anything sent while the window was shown and focused, so that the tab is all that is
    // compared.
    host.take();
    QTest::keyClick(surface, Qt::Key_Tab);
    EXPECT_EQ(host.take(), "\t");
}

}  // namespace
}  // namespace TermView::Testing
