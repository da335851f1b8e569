// Choosing the parts of the status that fit.
#include "app/widgets/PriorityStatusLabel.h"

#include <QFontMetrics>
#include <algorithm>

namespace Ombry {
namespace {

QString joined(const std::vector<PriorityStatusLabel::Part>& parts) {
    QStringList texts;
    for (const auto& part : parts) texts << part.text;
    return texts.join(QString::fromUtf8(PriorityStatusLabel::separator));
}

// A path's last component behind an ellipsis ("…/notes.md"); the text itself when it has none.
QString lastComponent(const QString& path) {
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash + 1 >= path.size()) return path;
    return QStringLiteral("\u2026") + path.mid(slash);
}

}  // namespace

PriorityStatusLabel::PriorityStatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PriorityStatusLabel::setParts(std::vector<Part> parts, QString toolTip) {
    parts_ = std::move(parts);
    toolTip_ = std::move(toolTip);
    fit();
}

QString PriorityStatusLabel::fullText() const {
    return joined(parts_);
}

QSize PriorityStatusLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize PriorityStatusLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(fullText()), QLabel::sizeHint().height()};
}

void PriorityStatusLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void PriorityStatusLabel::fit() {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; };
    std::vector<Part> shown = parts_;
    while (!fits(joined(shown))) {
        // The lowest priority, the later one of equals.
        auto drop = shown.end();
        for (auto part = shown.begin(); part != shown.end(); ++part)
            if (part->priority > 0 && (drop == shown.end() || part->priority >= drop->priority))
                drop = part;
        if (drop == shown.end()) break;
        shown.erase(drop);
    }
    if (!shown.empty() && !fits(joined(shown))) shown.front().text = lastComponent(shown.front().text);
    if (!shown.empty() && !fits(joined(shown))) {
        auto rest = shown;
        rest.erase(rest.begin());
        const int others = rest.empty() ? 0
                                        : metrics.horizontalAdvance(joined(rest) +
                                                                    QString::fromUtf8(separator));
        shown.front().text =
            metrics.elidedText(shown.front().text, Qt::ElideMiddle, std::max(0, room - others));
    }
    QString text = joined(shown);
    // Narrower than the parts that must stay: the end goes, with an ellipsis, never cut.
    if (!fits(text)) text = metrics.elidedText(text, Qt::ElideRight, room);
    if (QLabel::text() != text) setText(text);
    setToolTip(!toolTip_.isEmpty() ? toolTip_ : text == fullText() ? QString() : fullText());
}

}  // namespace Ombry
