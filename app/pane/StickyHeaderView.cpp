// The sticky command header: its title runs, separator and fold toggle.
#include "app/pane/StickyHeaderView.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QTextDocument>

namespace Ombry {
namespace {

constexpr int runFontPoints = 12;
constexpr int hintFontPoints = 11;
constexpr double backgroundAlpha = 0.94;
constexpr double separatorAlpha = 0.08;

// Strings are looked up in the "TerminalReading" context, which the reading sheet uses as its
// table too. Without a matching translation the English text comes back.
QString reading(const char* text) {
    return QCoreApplication::translate("TerminalReading", text);
}

// The command may hold markup characters, so the text is escaped: a < b is drawn as typed. Both
// arguments go into a single arg() call because chained calls would treat a %1 inside the command
// as another placeholder.
QString span(const QString& text, const QString& style) {
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

}  // namespace

StickyHeaderView::StickyHeaderView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
    button_ = new QPushButton(this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    // The button's own text is transparent because paintEvent() draws the visible title under it.
    // The button still takes the clicks.
    button_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; text-align: left; background: transparent; "
                       "color: transparent; }"));
    button_->setAccessibleName(reading("Fold this command's output"));
    connect(button_, &QPushButton::clicked, this, [this] { toggle(); });
    QWidget::hide();
}

void StickyHeaderView::toggle() {
    if (onToggle) onToggle(promptRow_);
}

QString StickyHeaderView::titleText() const {
    return button_->text();
}

// This overload hides QWidget::show(), so the base call must be qualified. Unhiding comes before
// the comparison, so a strip hidden since the last call reappears even when its command is
// unchanged.
void StickyHeaderView::show(const TermEngine::StickyCommand& sticky) {
    QWidget::show();
    if (shown_ == sticky) return;
    shown_ = sticky;
    promptRow_ = sticky.promptRow;
    ++titleBuilds_;
    button_->setAccessibleName(sticky.folded ? reading("Unfold this command's output")
                                             : reading("Fold this command's output"));
    const QString chevron = sticky.folded ? QStringLiteral("▸  ") : QStringLiteral("▾  ");
    const QString command =
        sticky.command.empty() ? reading("command") : QString::fromStdString(sticky.command);
    const QString count = QLocale().toString(static_cast<qlonglong>(sticky.lines));
    // The count replaces %@ after translation, so a translation can place it anywhere. A count of
    // 1 gives "1 line", while 0 gives "0 lines".
    const QString lines =
        (sticky.lines == 1 ? reading("%@ line") : reading("%@ lines")).replace("%@", count);
    const QString hint = sticky.folded ? reading("click to unfold") : reading("click to fold");
    const QString tail = QStringLiteral("   · ") + lines + QStringLiteral(" · ") + hint;
    // The plain text stays the button's text (read by accessibility, drawn clear); the header
    // draws the styled runs beneath it.
    button_->setText(chevron + command + tail);
    const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // The styled HTML travels to paintEvent() in this dynamic property and must be set together
    // with the plain text, or the drawn and the accessible titles would differ.
    button_->setProperty(
        "runs", span(chevron, QStringLiteral("font-family:'%1'; font-size:%2pt; font-weight:600; "
                                             "color:rgb(158,181,214);")
                                  .arg(mono)
                                  .arg(runFontPoints)) +
                    span(command, QStringLiteral("font-family:'%1'; font-size:%2pt; "
                                                 "color:rgba(235,235,235,255);")
                                      .arg(mono)
                                      .arg(runFontPoints)) +
                    span(tail, QStringLiteral("font-size:%1pt; color:rgba(255,255,255,153);")
                                   .arg(hintFontPoints)));
    update();
}

void StickyHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.07, 0.09, 0.13, backgroundAlpha));
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgbF(1, 1, 1, separatorAlpha));
    QTextDocument runs;
    // Without a margin the text starts at the button's left edge, and the document's height is the
    // text's alone, which the centering below relies on.
    runs.setDocumentMargin(0);
    runs.setHtml(QStringLiteral("<nobr>") + button_->property("runs").toString() +
                 QStringLiteral("</nobr>"));
    painter.save();
    const QRect area = button_->geometry();
    // A title wider than the button is cut at its edge, not wrapped or elided.
    painter.setClipRect(area);
    // Centers the title vertically: a button 28 high and a document 16 high give an offset of 6.
    painter.translate(area.left(), area.top() + (area.height() - runs.size().height()) / 2);
    runs.drawContents(&painter);
    painter.restore();
}

void StickyHeaderView::resizeEvent(QResizeEvent*) {
    // The inset applies on both sides: a width of 100 leaves 76 for the button, and a width of 20
    // gives 0 instead of -4.
    button_->setGeometry(horizontalInset, 0, std::max(0, width() - 2 * horizontalInset), height());
}

}  // namespace Ombry
