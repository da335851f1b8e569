// The screenshot bar: its row, options popover, Redact, Style and Export menus, custom words
// sheet and narrow layouts.
#include "app/screenshot/ScreenshotBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screenshot/ScreenshotTexts.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry {
namespace {

constexpr int rowSpacing = 5;
constexpr int rowInset = 6;
constexpr int popoverInset = 14;
constexpr int popoverSpacing = 10;
constexpr int popoverRowSpacing = 6;
constexpr int filterNarrowing = 28;
// Describes the modifiers that PaneScreenshotMode::handleClick() tests; the two must change
// together.
constexpr const char* hintText =
    "Click a command to hide it. Hold Alt for the command line or Shift for its output.";

QToolButton* smallButton(QWidget* parent, const QString& title, const QString& icon) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setIcon(QIcon::fromTheme(icon));
    button->setAccessibleName(title);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(false);
    return button;
}

// The menu opens on a plain click. It is made a child of the button because setMenu() does not
// take ownership.
QToolButton* pullDown(QWidget* parent, const QString& title, const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

// Qt flips the check mark itself on a click, but the bar rebuilds the menu from its own state
// afterwards, so that state decides what is shown.
QAction* checkable(QMenu* menu, const QString& title, bool checked, int tag) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(checked);
    action->setData(tag);
    return action;
}

// All custom words together count as one category: secrets and emails on plus three words gives 3,
// not 5.
int activeCategories(const TermPrivacy::ScreenshotRedaction& redaction) {
    return int{redaction.secrets} + int{redaction.identity} + int{redaction.network} +
           int{redaction.emails} + int{!redaction.words.empty()};
}

}  // namespace

std::optional<QString> ScreenshotBar::wordsDialog(QWidget* bar, const QString& current) {
    if (!bar->window()) return std::nullopt;
    QInputDialog dialog(bar->window());
    dialog.setWindowTitle(screenshotText("Words to black out"));
    dialog.setLabelText(screenshotText("Words to black out") + QStringLiteral("\n") +
                        screenshotText("Separate words with commas. Capitalization is "
                                       "ignored. Use at least 3 characters per word."));
    dialog.setTextValue(current);
    dialog.setOkButtonText(screenshotText("Apply"));
    dialog.setCancelButtonText(screenshotText("Cancel"));
    // QInputDialog has no accessor for its text field, so the field is looked up among its
    // children and left without these texts if it is not found.
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setPlaceholderText(screenshotText("acme, prod-db-01, Project X"));
        field->setAccessibleName(screenshotText("Words to black out"));
    }
    // Cancelling gives no value, which differs from applying an empty text: the first keeps the
    // words, the second clears them.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

// "acme, prod-db-01,, Project X" gives three words: spaces inside a word stay and the empty piece
// is dropped. Length, case and repeats are not checked here.
std::vector<std::string> ScreenshotBar::wordsFrom(const QString& text) {
    std::vector<std::string> words;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = piece.trimmed();
        if (!word.isEmpty()) words.push_back(word.toStdString());
    }
    return words;
}

QString ScreenshotBar::redactTitle(const TermPrivacy::ScreenshotRedaction& redaction) {
    const int active = activeCategories(redaction);
    return active == 0 ? screenshotText("Redact")
                       : screenshotText("Redact (%ld)")
                             .replace(QStringLiteral("%ld"), QLocale().toString(active));
}

// Builds the row and the popover, then fills the menus from the given redaction and style. No
// callback can run meanwhile, as the owner assigns them after construction; for the same reason
// each handler tests its callback first, since calling an empty std::function throws.
ScreenshotBar::ScreenshotBar(bool anonymize, TermPrivacy::ScreenshotRedaction redaction,
                             ScreenshotStyle style, QWidget* parent)
    : QFrame(parent), redaction_(std::move(redaction)), style_(std::move(style)) {
    // The controls do not exist yet. Qt holds back the resize event of a hidden widget until it is
    // shown, so adaptToWidth() is first reached by the call at the end.
    setGeometry(0, 0, initialWidth, barHeight);
    setAutoFillBackground(true);
    // Qt style sheets write the namespace separator as two dashes. Naming the class keeps the
    // border off the child controls.
    setStyleSheet(
        QStringLiteral("Ombry--ScreenshotBar { background: palette(window); "
                       "border-bottom: 1px solid palette(mid); }"));
    setAccessibleName(screenshotText("Screenshot mode"));

    mode_ = new QLabel(screenshotText("Screenshot mode"), this);
    QFont modeFont = mode_->font();
    modeFont.setBold(true);
    mode_->setFont(modeFont);

    options_ = smallButton(this, screenshotText("Options"), QStringLiteral("preferences-system"));
    options_->setToolTip(screenshotText("Options"));
    connect(options_, &QToolButton::clicked, this, [this] { toggleOptions(); });

    export_ = pullDown(this, screenshotText("Export"), screenshotText("Export"));
    export_->setIcon(QIcon::fromTheme(QStringLiteral("document-send")));
    export_->setAccessibleName(screenshotText("Export"));
    export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QMenu* exportMenu = export_->menu();
    connect(exportMenu->addAction(screenshotText("Copy Image")), &QAction::triggered, this, [this] {
        if (onCopy) onCopy();
    });
    connect(exportMenu->addAction(screenshotText("Save Image…")), &QAction::triggered, this,
            [this] {
                if (onSave) onSave();
            });
    exportMenu->addSeparator();
    for (const ScreenshotTextFormat format : screenshotTextFormats) {
        QAction* item = exportMenu->addAction(
            screenshotText("Copy as %@").replace(QStringLiteral("%@"), displayName(format)));
        // The item carries the format's raw name as a string, and copyText() turns it back into a
        // format.
        item->setData(QString::fromUtf8(rawValue(format).data(),
                                        static_cast<qsizetype>(rawValue(format).size())));
        connect(item, &QAction::triggered, this,
                [this, item] { copyText(item->data().toString()); });
    }

    done_ = smallButton(this, screenshotText("Done"), QStringLiteral("dialog-ok"));
    done_->setToolTip(screenshotText("Leave screenshot mode (Esc)"));
    // Done only reports the click; the owner takes the bar down.
    connect(done_, &QToolButton::clicked, this, [this] {
        if (onDone) onDone();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rowInset, 0, rowInset, 0);
    row->setSpacing(rowSpacing);
    // The pane decides the bar's width, narrower than its controls' wish if need be.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->addWidget(mode_);
    row->addStretch(1);
    row->addWidget(options_);
    row->addWidget(export_);
    row->addWidget(done_);

    // The options popover: closes when the user clicks outside it.
    settings_ = new QFrame(this, Qt::Popup);
    settings_->setFrameShape(QFrame::StyledPanel);
    // The popup's size is fixed, so a control added to it has to fit within 350 x 156 or these
    // constants must grow.
    settings_->setFixedSize(popoverWidth, popoverHeight);
    anonymize_ = new QCheckBox(screenshotText("Neutral prompts"), settings_);
    // Set before the signal is connected, so the initial value is not reported as a change by the
    // user.
    anonymize_->setChecked(anonymize);
    anonymize_->setToolTip(screenshotText("Replace prompts (user, host, folder) with “$ command”"));
    connect(anonymize_, &QCheckBox::toggled, this, [this](bool on) {
        if (onAnonymize) onAnonymize(on);
    });
    redact_ = pullDown(settings_, screenshotText("Redact"),
                       screenshotText("Black out sensitive text in captures"));
    stylePopup_ = pullDown(settings_, screenshotText("Style"),
                           screenshotText("Window frame, shadow and background of the image"));
    showAll_ = new QPushButton(screenshotText("Show All"), settings_);
    connect(showAll_, &QPushButton::clicked, this, [this] {
        if (onShowAll) onShowAll();
    });
    filter_ = new QLineEdit(settings_);
    filter_->setPlaceholderText(screenshotText("Hide commands containing…"));
    filter_->setAccessibleName(screenshotText("Hide commands containing…"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::returnPressed, this, [this] { hideMatching(); });
    hint_ = new QLabel(screenshotText(hintText), settings_);
    hint_->setToolTip(hint_->text());
    hint_->setWordWrap(true);
    hint_->setForegroundRole(QPalette::PlaceholderText);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(popoverRowSpacing);
    controls->addWidget(redact_);
    controls->addWidget(stylePopup_);
    controls->addWidget(showAll_);
    controls->addStretch(1);
    auto* column = new QVBoxLayout(settings_);
    column->setContentsMargins(popoverInset, popoverInset, popoverInset, popoverInset);
    column->setSpacing(popoverSpacing);
    column->addWidget(anonymize_);
    column->addLayout(controls);
    column->addWidget(filter_);
    column->addWidget(hint_);
    // 350 - 2 x 14 - 28 = 294 pixels for both the field and the hint, which wraps at that width.
    const int fieldWidth = popoverWidth - 2 * popoverInset - filterNarrowing;
    filter_->setFixedWidth(fieldWidth);
    hint_->setFixedWidth(fieldWidth);

    // These calls read the controls made above and must stay after them. They also set the titles
    // and check marks that were left provisional.
    rebuildRedactMenu();
    rebuildStyleMenu();
    updateHiddenCount(0);
    adaptToWidth();
}

// Builds the whole menu anew from redaction_, so check marks, the word count and the button's
// title cannot drift apart.
void ScreenshotBar::rebuildRedactMenu() {
    QMenu* menu = redact_->menu();
    menu->clear();
    const auto add = [&](const char* title, bool on, int tag) {
        // Qt takes a single & in an action's title as a mnemonic mark, so these titles pass
        // through literalTitle() first.
        connect(checkable(menu, literalTitle(screenshotText(title)), on, tag), &QAction::triggered,
                this, [this, tag] { redactChanged(tag); });
    };
    add("Secrets & Tokens", redaction_.secrets, secretsTag);
    add("My User & Computer Names", redaction_.identity, identityTag);
    add("IP & MAC Addresses", redaction_.network, networkTag);
    add("Email Addresses", redaction_.emails, emailsTag);
    menu->addSeparator();
    const QString words =
        redaction_.words.empty()
            ? screenshotText("Custom Words…")
            : screenshotText("Custom Words (%ld)…")
                  .replace(QStringLiteral("%ld"),
                           QLocale().toString(static_cast<qlonglong>(redaction_.words.size())));
    // Not checkable, unlike the others: it opens the word editor, and its title shows the number
    // of words instead of a check mark.
    QAction* wordsItem = menu->addAction(words);
    wordsItem->setData(int{wordsTag});
    connect(wordsItem, &QAction::triggered, this, [this] { redactChanged(wordsTag); });
    redact_->setText(redactTitle(redaction_));
}

void ScreenshotBar::rebuildStyleMenu() {
    QMenu* menu = stylePopup_->menu();
    menu->clear();
    const auto add = [&](const char* title, bool on, int tag) {
        connect(checkable(menu, screenshotText(title), on, tag), &QAction::triggered, this,
                [this, tag] { styleChanged(tag); });
    };
    add("Window Frame", style_.frame, frameTag);
    add("Shadow", style_.shadow, shadowTag);
    menu->addSeparator();
    // The names run parallel to ScreenshotStyle::backgrounds, and the index serves as the menu
    // tag, so a background must be added at the same position in both. The entry equal to the
    // current background is checked.
    constexpr std::array<const char*, 5> names{"No Background", "Ocean", "Sunset", "Graphite",
                                               "Forest"};
    for (std::size_t i = 0; i < names.size(); ++i)
        add(names[i], style_.background == ScreenshotStyle::backgrounds[i], static_cast<int>(i));
    stylePopup_->setText(screenshotText("Style"));
}

// Flips the stored value and does not read the action's check mark, so calling this directly has
// the same effect as a click. The owner receives the complete redaction, not just the part that
// changed; an unknown tag changes and reports nothing.
void ScreenshotBar::redactChanged(int tag) {
    switch (tag) {
        case secretsTag:
            redaction_.secrets = !redaction_.secrets;
            break;
        case identityTag:
            redaction_.identity = !redaction_.identity;
            break;
        case networkTag:
            redaction_.network = !redaction_.network;
            break;
        case emailsTag:
            redaction_.emails = !redaction_.emails;
            break;
        case wordsTag: {
            QStringList current;
            for (const auto& word : redaction_.words) current << QString::fromStdString(word);
            // Joining with a comma and a space survives the way back, since wordsFrom() trims the
            // pieces: "acme" and "Project X" are shown as "acme, Project X" and come back as the
            // same two words.
            const auto edited = customWordsPrompt_(this, current.join(QStringLiteral(", ")));
            // A cancelled prompt ends here, so the words stay and nothing is reported or saved.
            if (!edited) return;
            redaction_.words = wordsFrom(*edited);
            break;
        }
        default:
            return;
    }
    rebuildRedactMenu();
    if (onRedaction) onRedaction(redaction_);
}

// Frame and shadow are toggles with negative tags, which keeps them apart from the background
// indexes. Tag 3 selects the fourth background, shown as "Graphite"; tag 5 lies past the end and
// is ignored.
void ScreenshotBar::styleChanged(int tag) {
    if (tag == shadowTag) {
        style_.shadow = !style_.shadow;
    } else if (tag == frameTag) {
        style_.frame = !style_.frame;
    } else if (tag >= 0 && tag < static_cast<int>(ScreenshotStyle::backgrounds.size())) {
        style_.background = ScreenshotStyle::backgrounds[static_cast<std::size_t>(tag)];
    } else {
        return;
    }
    rebuildStyleMenu();
    if (onStyle) onStyle(style_);
}

void ScreenshotBar::copyText(const QString& format) {
    const auto parsed = screenshotTextFormatNamed(format.toStdString());
    // A name that matches no known format is dropped silently.
    if (parsed && onCopyText) onCopyText(*parsed);
}

void ScreenshotBar::hideMatching() {
    const QString text = filter_->text();
    // Trimming is just for this test. The text is passed on as typed, so a space before or after
    // the words takes part in the match.
    if (text.trimmed().isEmpty()) return;
    if (onHideMatching) onHideMatching(text);
    // The field is emptied whether or not a command matched; the owner reports the result.
    filter_->clear();
}

// A count of 0 gives a disabled "Show All", a count of 3 an enabled "Show All (3)".
void ScreenshotBar::updateHiddenCount(std::int64_t count) {
    showAll_->setEnabled(count > 0);
    showAll_->setText(count < 1 ? screenshotText("Show All")
                                : screenshotText("Show All (%ld)")
                                      .replace(QStringLiteral("%ld"),
                                               QLocale().toString(static_cast<qlonglong>(count))));
}

void ScreenshotBar::setExportEnabled(bool enabled) {
    // Disabling the button blocks its whole menu, images and text formats alike.
    export_->setEnabled(enabled);
}

bool ScreenshotBar::exportEnabled() const {
    return export_->isEnabled();
}

void ScreenshotBar::toggleOptions() {
    if (settings_->isVisible()) {
        settings_->hide();
        return;
    }
    // The popover is a window of its own, so its position is in screen coordinates: its top left
    // corner goes to the bottom left corner of the Options button.
    settings_->move(options_->mapToGlobal(QPoint(0, options_->height())));
    settings_->show();
}

void ScreenshotBar::closeOptions() {
    settings_->hide();
}

bool ScreenshotBar::optionsShown() const {
    return settings_->isVisible();
}

void ScreenshotBar::resizeEvent(QResizeEvent* event) {
    // The pane sets the bar's width as it is resized, and the narrow layouts follow from here.
    adaptToWidth();
    QFrame::resizeEvent(event);
}

// At 390 pixels and more everything is shown; at 300 the mode's name is gone; at 289 the buttons
// keep only their symbols.
void ScreenshotBar::adaptToWidth() {
    mode_->setVisible(width() >= modeNameWidth);
    const bool iconsOnly = width() < titledButtonsWidth;
    // iconsOnly_ starts without a value, so the first call sets the styles in any case. Later
    // calls skip the buttons until the width crosses the limit.
    if (iconsOnly_ == iconsOnly) return;
    iconsOnly_ = iconsOnly;
    const auto style = iconsOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
    for (QToolButton* button : {options_, export_, done_}) button->setToolButtonStyle(style);
}

}  // namespace Ombry
