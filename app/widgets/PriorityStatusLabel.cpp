// Choosing the parts of the status that fit.
#include "app/widgets/PriorityStatusLabel.h"

#include <QFontMetrics>
#include <algorithm>
#include <optional>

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
    const auto fits = [&](const std::vector<Part>& parts) {
        return metrics.horizontalAdvance(joined(parts)) <= room;
    };
    const QString separatorText = QString::fromUtf8(separator);
    // The first part in the room the others leave: its folders shortened in their middle, its
    // last component whole; none when not even "…/name" fits.
    const auto shortenedPath = [&](const std::vector<Part>& parts) -> std::optional<QString> {
        const QString& path = parts.front().text;
        const QString kept = lastComponent(path);
        int others = 0;
        for (std::size_t index = 1; index < parts.size(); ++index)
            others += metrics.horizontalAdvance(separatorText + parts[index].text);
        const int pathRoom = room - others;
        if (metrics.horizontalAdvance(kept) > pathRoom) return std::nullopt;
        const auto slash = path.lastIndexOf(QLatin1Char('/'));
        if (kept == path || slash <= 0) return kept;
        const QString name = path.mid(slash);
        const QString folders = metrics.elidedText(path.left(slash), Qt::ElideMiddle,
                                                   pathRoom - metrics.horizontalAdvance(name));
        return folders.isEmpty() ? kept : folders + name;
    };
    std::vector<Part> shown = parts_;
    while (!shown.empty() && !fits(shown)) {
        if (const auto path = shortenedPath(shown)) {
            shown.front().text = *path;
            if (fits(shown)) break;
        }
        // The lowest priority, the later one of equals.
        auto drop = shown.end();
        for (auto part = shown.begin(); part != shown.end(); ++part)
            if (part->priority > 0 && (drop == shown.end() || part->priority >= drop->priority))
                drop = part;
        if (drop == shown.end()) break;
        shown.erase(drop);
        shown.front().text = parts_.front().text;
    }
    if (!shown.empty() && !fits(shown)) {
        // Not even "…/name" fits beside the parts that stay: the name alone, so that the end
        // cut below takes less of them.
        const auto path = shortenedPath(shown);
        shown.front().text = path ? *path : lastComponent(shown.front().text);
    }
    QString text = joined(shown);
    // Narrower than the parts that must stay: the end goes, with an ellipsis, never cut.
    if (metrics.horizontalAdvance(text) > room)
        text = metrics.elidedText(text, Qt::ElideRight, room);
    if (QLabel::text() != text) setText(text);
    setToolTip(!toolTip_.isEmpty() ? toolTip_ : text == fullText() ? QString() : fullText());
}

}  // namespace Ombry
