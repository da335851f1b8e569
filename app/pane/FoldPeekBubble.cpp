// The fold peek bubble's texts and views.
#include "app/pane/FoldPeekBubble.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ombry {
namespace {

// Looks the text up in the "TerminalReading" translation context; the literals passed in are the
// lookup keys, so changing one loses its translation.
QString reading(const char* text) {
    return QCoreApplication::translate("TerminalReading", text);
}

// The number goes in after translation, so a translation may place "%@" wherever its grammar needs
// it. The locale formats the digits: 1234 with "%@ lines" reads "1,234 lines" in US English.
QString withNumber(const char* format, std::int64_t number) {
    return reading(format).replace(QStringLiteral("%@"),
                                   QLocale().toString(static_cast<qlonglong>(number)));
}

// A line of 90 units stays whole; one of 91 or more becomes its first 89 plus the ellipsis, 90 in
// all. QString counts UTF-16 units, so an emoji outside the basic plane counts as two.
QString cut(const QString& line) {
    if (line.size() <= FoldPeekBubble::lineLimit) return line;
    return line.left(FoldPeekBubble::lineLimit - 1) + QStringLiteral("\u2026");
}

QString hiddenLinesText(std::int64_t hidden) {
    return withNumber(hidden == 1 ? "\u22ef %@ more line" : "\u22ef %@ more lines", hidden);
}

}  // namespace

// The marker line, when there is one, sits at index head.size(). The constructor finds it by that
// position to colour it, so a change of order here must be made there too.
QStringList FoldPeekBubble::bodyLines(const Peek& peek) {
    QStringList lines;
    for (const auto& line : peek.head) lines << cut(QString::fromStdString(line));
    if (peek.hiddenLines > 0) lines << cut(hiddenLinesText(peek.hiddenLines));
    for (const auto& line : peek.tail) lines << cut(QString::fromStdString(line));
    return lines;
}

// The line count is there for every peek, the rest only as far as the outcome is known. A command
// that ended with code 2 gives "failed (exit 2)" after the count; without an exit code neither
// success nor failure is claimed.
QStringList FoldPeekBubble::footerParts(const Peek& peek) {
    QStringList parts;
    parts << withNumber(peek.totalLines == 1 ? "%@ line" : "%@ lines", peek.totalLines);
    if (peek.outcome) {
        if (peek.outcome->exitCode)
            parts << (*peek.outcome->exitCode != 0
                          ? withNumber("failed (exit %@)", *peek.outcome->exitCode)
                          : reading("succeeded"));
        if (peek.outcome->duration)
            parts << QString::fromStdString(TermEngine::FoldSummary::durationText(
                *peek.outcome->duration, QLocale().name().toStdString()));
        if (peek.outcome->autoFolded) parts << reading("folded automatically");
    }
    return parts;
}

// Joins the summary and the output lines into one text with ". " between them. The footer parts
// are joined with commas here, not with the dots seen in the bubble.
QString FoldPeekBubble::accessibilityText(const Peek& peek) {
    QString text = reading("Folded output of %@. %@");
    const QString command = QString::fromStdString(peek.command);
    const QString footer = footerParts(peek).join(QStringLiteral(", "));
    if (const auto at = text.indexOf(QStringLiteral("%@")); at >= 0) text.replace(at, 2, command);
    if (const auto at = text.indexOf(QStringLiteral("%@")); at >= 0) text.replace(at, 2, footer);
    QStringList all{text};
    // Head and tail lines are added uncut, and the marker for left-out lines is not; the footer's
    // total still tells how long the output is.
    for (const auto& line : peek.head) all << QString::fromStdString(line);
    for (const auto& line : peek.tail) all << QString::fromStdString(line);
    return all.join(QStringLiteral(". "));
}

// Builds all texts once from the peek and keeps no reference to it, so later output does not
// change an open bubble. It has no parent yet: the controller sets one before showing it.
FoldPeekBubble::FoldPeekBubble(const Peek& peek) {
    // The style sheet below selects by this name, which keeps the background and border off the
    // child labels; the two must stay the same.
    setObjectName(QStringLiteral("FoldPeekBubble"));
    setStyleSheet(
        QStringLiteral("#FoldPeekBubble { background: rgba(44, 44, 48, 245); "
                       "border-radius: 8px; border: 1px solid rgba(255,255,255,40); }"));
    // Pointer events the bubble does not take are ignored and so reach its parent, the terminal
    // surface underneath.
    setMaximumWidth(maximumWidth);
    setAccessibleName(accessibilityText(peek));
    // Stays false when the outcome is unknown, so the footer is red only for a known failure.
    failed_ = peek.outcome && peek.outcome->failed();

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* title = new QLabel(QStringLiteral("$ ") + QString::fromStdString(peek.command), this);
    QFont titleFont = mono;
    titleFont.setPointSize(12);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #e8e8e8;"));

    QStringList html;
    const QStringList lines = bodyLines(peek);
    const qsizetype headCount = static_cast<qsizetype>(peek.head.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // With three head lines and hidden lines left out, index 3 is the marker and is drawn in
        // grey. Without hidden lines that index is the first tail line, hence the first test.
        const bool marker = peek.hiddenLines > 0 && i == headCount;
        // The body is rich text, so each line is escaped: output such as "<b>" must show as typed
        // and not act as markup.
        html << QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(marker ? QStringLiteral("#808080") : QStringLiteral("#e8e8e8"),
                         lines[i].toHtmlEscaped());
    }
    auto* body = new QLabel(this);
    body->setTextFormat(Qt::RichText);
    // The pre element keeps the runs of spaces and the line breaks that HTML would otherwise fold
    // together.
    body->setText(QStringLiteral("<pre style=\"margin:0\">") + html.join(QLatin1Char('\n')) +
                  QStringLiteral("</pre>"));
    QFont bodyFont = mono;
    bodyFont.setPointSize(11);
    body->setFont(bodyFont);

    footer_ = new QLabel(footerParts(peek).join(QStringLiteral(" \u00b7 ")), this);
    footer_->setStyleSheet(failed_ ? QStringLiteral("color: #ff453a;")
                                   : QStringLiteral("color: #a0a0a0;"));
    settingsButton_ = new QPushButton(reading("Auto-Fold\u2026"), this);
    settingsButton_->setToolTip(
        reading("Fold long outputs automatically when the next prompt appears"));
    // Clicking the button leaves the keyboard focus where it was, so typing still goes to the
    // terminal.
    settingsButton_->setFocusPolicy(Qt::NoFocus);
    connect(settingsButton_, &QPushButton::clicked, this, [this] {
        // Checked at the click, because the callback is set after construction and may be left
        // empty.
        if (onSettings) onSettings();
    });
    // Mouse events over these labels go to the bubble instead, which passes them on. The button is
    // left out of the list so that it still gets its clicks.
    for (QWidget* label : {static_cast<QWidget*>(title), static_cast<QWidget*>(body),
                           static_cast<QWidget*>(footer_)})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    // The stretch of 1 gives the footer all spare width and pushes the button to the right edge.
    bottom->addWidget(footer_, 1, Qt::AlignVCenter);
    bottom->addWidget(settingsButton_, 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(6);
    stack->setContentsMargins(10, 8, 10, 7);
    stack->addWidget(title);
    stack->addWidget(body);
    stack->addLayout(bottom);
}

QString FoldPeekBubble::footerText() const {
    return footer_->text();
}

}  // namespace Ombry
