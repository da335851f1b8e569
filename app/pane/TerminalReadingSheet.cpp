// The reading sheet: refusal rule, reading under the privacy stamp, and the sheet itself.
#include "app/pane/TerminalReadingSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {
namespace {

constexpr int stackSpacing = 12;
constexpr int sideMargin = 18;
constexpr int bottomMargin = 14;

QString text(const char* key) {
    return localizedTitle(TerminalReadingSheet::table, key);
}

// Another sheet (any window-modal dialog) already shown on the window.
bool hasSheet(QWidget* window) {
    // The search covers all descendants, so a dialog parented to a widget deep inside the window
    // counts as well. Hidden and non-modal dialogs don't.
    for (auto* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) return true;
    return false;
}

}  // namespace

bool TerminalReadingSheet::canReadScreen(PaneView& pane) {
    if (pane.isPrivate()) return false;
    // A setting that was never stored counts as off.
    if (AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false)) return false;
    if (pane.session().isEditorPane()) return false;
    auto* terminal = pane.surfaceSession();
    if (!terminal || !terminal->isAlternateScreenActive()) return false;
    // The answer has three states, and only a definite "not hidden" passes. Hidden input and an
    // unknown state both refuse.
    return terminal->isInputHidden() == std::optional<bool>(false);
}

// The checks run twice, before and after the screen is read, since the pane's state may change in
// between. Each refusal returns without a message.
void TerminalReadingSheet::readScreen(PaneView& pane) {
    if (!canReadScreen(pane)) return;
    QWidget* window = pane.window();
    // A pane that is its own top-level widget has no surrounding window to carry the sheet.
    if (!window || window == &pane || hasSheet(window)) return;
    auto& privacy = pane.session().privacyState();
    const auto before = privacy.stamp();
    const auto reading = pane.surfaceSession()->screenReading();
    if (!reading.text) return;
    const auto after = privacy.stamp();
    // Comparing generations catches a privacy change that isPrivate alone would miss because it is
    // false in both stamps.
    if (!canReadScreen(pane) || before.isPrivate || after.isPrivate ||
        before.generation != after.generation)
        return;
    present(*reading.text, reading.truncated, window);
}

// The shares are applied first, then the cap. An available area of 1440 by 900 gives 1209 by 630,
// cut to 740 by 500; 800 by 600 gives 672 by 420, which stays. Without a screen the result is 740
// by 455.
QSize TerminalReadingSheet::contentSize(const QScreen* screen) {
    QSize size = withoutScreen;
    if (screen) {
        const QRect visible = screen->availableGeometry();
        size = QSize(static_cast<int>(visible.width() * screenWidthShare),
                     static_cast<int>(visible.height() * screenHeightShare));
    }
    return size.boundedTo(largest);
}

// open() returns at once, and the sheet deletes itself when closed, so the returned pointer must
// not be kept beyond that. The refusal rule is not checked here; readScreen() does that before
// calling.
TerminalReadingSheet* TerminalReadingSheet::present(const std::string& content, bool truncated,
                                                    QWidget* window) {
    auto* sheet = new TerminalReadingSheet(content, truncated, window);
    sheet->open();
    sheet->text_->setFocus(Qt::OtherFocusReason);
    return sheet;
}

TerminalReadingSheet::TerminalReadingSheet(const std::string& content, bool truncated,
                                           QWidget* window)
    : QDialog(window, Qt::Sheet) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TerminalReadingSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text("Terminal Screen"));
    setSizeGripEnabled(true);
    const QSize size = contentSize(window->screen());
    resize(size);
    // On a small screen the minimum shrinks with the sheet: an available width of 360 gives 302,
    // below the usual 340.
    setMinimumSize(smallest.boundedTo(size));

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    // Must follow setReadOnly(), which resets these flags and would drop selection by keyboard.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each screen row stays on one line, so columns keep their alignment and wide rows scroll
    // sideways.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setAccessibleName(text("Terminal screen text"));
    text_->setPlainText(QString::fromStdString(content));
    text_->setFrameShape(QFrame::Box);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* close = new QPushButton(text("Close"), this);
    close->setObjectName(QStringLiteral("closeReading"));
    // Otherwise the dialog could make this its default button and Return would close the sheet.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(stackSpacing);
    stack->setContentsMargins(sideMargin, sideMargin, sideMargin, bottomMargin);
    stack->addWidget(text_, 1);
    if (truncated) {
        auto* notice = new QLabel(text(truncatedNotice), this);
        notice->setObjectName(QStringLiteral("truncatedNotice"));
        notice->setWordWrap(true);
        notice->setForegroundRole(QPalette::PlaceholderText);
        stack->addWidget(notice);
    }
    stack->addLayout(buttons);
}

// The Close button, Escape and closing the window all arrive here through reject(), so one
// override clears the text for each of them.
void TerminalReadingSheet::done(int result) {
    // The sheet's copy of the screen goes with it.
    text_->clear();
    QDialog::done(result);
}

}  // namespace Ombry
