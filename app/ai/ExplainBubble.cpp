// The hover bubble's rows, texts and look.
#include "app/ai/ExplainBubble.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Ombry {
namespace {

using Kind = OmbryLibrary::CommandExplainer::Kind;

QString hover(const char* text) {
    // Translations are found by this context and the exact source text, so changing either loses
    // the translation and the source text is shown instead.
    return QCoreApplication::translate("CommandHover", text);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

bool anyMeaning(const ExplainBubble::Explanation& explanation) {
    return std::any_of(explanation.flags.begin(), explanation.flags.end(),
                       [](const auto& flag) { return flag.meaning.has_value(); });
}

// One warning about the whole command replaces a row per unknown name. A flag word with two
// undocumented names and an option count of 0 gives the warning alone; with a count of 12 it gives
// two orange rows and no warning.
bool showsWarning(const ExplainBubble::Explanation& explanation) {
    return explanation.kind == Kind::flag && explanation.optionCount == 0 &&
           !anyMeaning(explanation);
}

bool showsFlag(const ExplainBubble::Explanation& explanation,
               const OmbryLibrary::CommandExplainer::FlagMeaning& flag) {
    // With no documented options, a name without a meaning gets no row, as calling it a typo would
    // say little about a page that lists none.
    return explanation.optionCount != 0 || flag.meaning.has_value();
}

QFont textFont(int points, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
              bool wraps = true) {
    auto* made = new QLabel(text, parent);
    made->setFont(font);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(wraps);
    if (wraps) {
        // As wide as the text up to the label width, then wrapped: a word-wrapping label
        // otherwise asks for a narrow column.
        const int natural = QFontMetrics(font).horizontalAdvance(text) + 1;
        // A text 200 pixels wide gets a minimum of 201 and stays on one line; one of 900 gets 360
        // as both minimum and maximum and wraps.
        made->setMinimumWidth(std::min(ExplainBubble::labelWidth, natural));
        made->setMaximumWidth(ExplainBubble::labelWidth);
    }
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    // Pointer events go through the label to the bubble, which lets them reach the terminal.
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    return made;
}

}  // namespace

QColor ExplainBubble::primaryColor() {
    return QColor(236, 236, 236);
}
QColor ExplainBubble::secondaryColor() {
    return QColor(168, 168, 172);
}
QColor ExplainBubble::tertiaryColor() {
    return QColor(120, 120, 126);
}
QColor ExplainBubble::warningColor() {
    return QColor(255, 159, 10);
}

QString ExplainBubble::warningText(const QString& command) {
    // The second character asks for the plain text form of the sign, so that it takes the label's
    // colour instead of being drawn as an emoji. The prefix stays outside the translated text.
    return QStringLiteral("\u26a0\ufe0e ") +
           hover("%1 documents no options \u2014 is it the command you meant?").arg(command);
}

QString ExplainBubble::unknownOptionText(const QString& command) {
    return hover("Not an option of %1 \u2014 typo?").arg(command);
}

QString ExplainBubble::allOptionsTitle(std::size_t count) {
    return hover("All %1 options\u2026").arg(static_cast<qulonglong>(count));
}

// Repeats the constructor's conditions and row order without building widgets, so a change to the
// rows there has to be made here too. The button is not among these texts.
QStringList ExplainBubble::rowTexts(const Explanation& explanation) {
    const QString command = qt(explanation.command);
    QStringList rows;
    if (explanation.summary) rows << qt(*explanation.summary);
    if (showsWarning(explanation)) rows << warningText(command);
    for (const auto& flag : explanation.flags) {
        if (!showsFlag(explanation, flag)) continue;
        rows << qt(flag.flag) + QLatin1Char('\t') +
                    (flag.meaning ? qt(*flag.meaning) : unknownOptionText(command));
    }
    rows << QStringLiteral("man ") + command;
    return rows;
}

// Takes every flag, also those without a row on screen, joined as in "-a: all files. -l: long
// format". A flag without a meaning is given as its name and a colon.
QString ExplainBubble::accessibilityText(const Explanation& explanation) {
    QStringList items;
    if (explanation.summary) items << qt(*explanation.summary);
    for (const auto& flag : explanation.flags)
        items << qt(flag.flag) + QStringLiteral(": ") + qt(flag.meaning.value_or(""));
    return items.join(QStringLiteral(". "));
}

// Copies what it needs into the labels and keeps no reference to the explanation. It has no parent
// yet; the controller gives it one before showing it.
ExplainBubble::ExplainBubble(const Explanation& explanation) {
    setObjectName(QStringLiteral("ExplainBubble"));
    // Leaves the area outside the rounded shape unpainted, so the terminal shows at the corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maximumWidth);
    setAccessibleName(accessibilityText(explanation));
    setAccessibleDescription(hover("Command explanation"));
    const QString command = qt(explanation.command);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(5);
    stack->setContentsMargins(10, 8, 10, 7);
    stack->setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (explanation.summary) {
        // A command's summary reads as a heading, bold and bright; for other kinds it is quieter
        // context above the flag rows.
        const bool isCommand = explanation.kind == Kind::command;
        auto* summary = label(qt(*explanation.summary),
                              textFont(12, isCommand ? QFont::DemiBold : QFont::Normal),
                              isCommand ? primaryColor() : secondaryColor(), this);
        summary->setObjectName(QStringLiteral("summary"));
        stack->addWidget(summary);
    }
    if (showsWarning(explanation)) {
        auto* warning = label(warningText(command), textFont(12), warningColor(), this);
        warning->setObjectName(QStringLiteral("warning"));
        stack->addWidget(warning);
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    mono.setWeight(QFont::DemiBold);
    for (const auto& flag : explanation.flags) {
        if (!showsFlag(explanation, flag)) continue;
        const bool known = flag.meaning.has_value();
        auto* name =
            label(qt(flag.flag), mono, known ? primaryColor() : warningColor(), this, false);
        name->setObjectName(QStringLiteral("flagName"));
        // The name keeps its natural width and never wraps, and the meaning takes the rest of the
        // row. Each row is a layout of its own, so the meanings need not line up between rows.
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto* text = label(known ? qt(*flag.meaning) : unknownOptionText(command), textFont(12),
                           known ? primaryColor() : warningColor(), this);
        text->setObjectName(QStringLiteral("flagText"));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Keeps the name beside the first line when the meaning wraps.
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(text, 1, Qt::AlignTop);
        stack->addLayout(row);
    }
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    auto* page =
        label(QStringLiteral("man ") + command, textFont(10), tertiaryColor(), this, false);
    page->setObjectName(QStringLiteral("footer"));
    allButton_ = new QPushButton(allOptionsTitle(explanation.optionCount), this);
    allButton_->setObjectName(QStringLiteral("allButton"));
    allButton_->setFont(textFont(10));
    // Clicking the button must not take keyboard focus away from the terminal.
    allButton_->setFocusPolicy(Qt::NoFocus);
    allButton_->setFlat(true);
    allButton_->setCursor(Qt::PointingHandCursor);
    allButton_->setStyleSheet(QStringLiteral(
        "QPushButton { color: #ececec; background: rgba(255,255,255,28); border-radius: 4px; "
        "padding: 1px 8px; } QPushButton:hover { background: rgba(255,255,255,48); }"));
    // Stays hidden until enableShowAll gives it an action, so a bubble without one ends with the
    // page name alone.
    allButton_->hide();
    connect(allButton_, &QPushButton::clicked, this, &ExplainBubble::showAll);
    footer->addWidget(page, 0, Qt::AlignVCenter);
    footer->addWidget(allButton_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    stack->addLayout(footer);
}

void ExplainBubble::enableShowAll(std::function<void()> action) {
    onShowAll_ = std::move(action);
    // An empty action hides the button again.
    allButton_->setVisible(static_cast<bool>(onShowAll_));
}

void ExplainBubble::showAll() {
    if (onShowAll_) onShowAll_();
}

// The cap is applied here, and the height is then worked out for the capped width. A hint 500 wide
// becomes 440, and its wrapped labels may need more lines than the hint's height allows for.
// Without a height for that width, the hint's own height is used.
QSize ExplainBubble::fittingSize() const {
    const QSize hint = sizeHint();
    const int width = std::min(hint.width(), maximumWidth);
    const int height = hasHeightForWidth() ? heightForWidth(width) : -1;
    return {width, height > 0 ? height : hint.height()};
}

void ExplainBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(255, 255, 255, 40));
    painter.setBrush(QColor(40, 40, 44, 238));
    // A one pixel pen is centred on its path. Moving the path in by half a pixel keeps the whole
    // border inside the widget: for a width of 100 the path runs from 0.5 to 99.5 and the line
    // covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
}

}  // namespace Ombry
