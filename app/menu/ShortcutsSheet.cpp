// Laying out and drawing the shortcuts sheet.
#include "app/menu/ShortcutsSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "app/menu/MenuKeys.h"
#include "app/menu/MenuModel.h"
#include "app/widgets/ElidedLabel.h"

namespace Ombry {

namespace {

constexpr int entryPixelSize = 12;
constexpr int rowSpacing = 10;
constexpr int keysGap = 8;
constexpr int keysPadding = 6;
constexpr int keysFrame = 28;  // the key plate's frame, its font's wider digits, the row's margins
constexpr int columnSpacing = 16;

QWidget* groupCell(const ShortcutGroup& group, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* title = new QLabel(group.title.toUpper(), cell);
    title->setObjectName(QStringLiteral("groupTitle"));
    column->addWidget(title);
    for (const auto& entry : group.entries) {
        auto* row = new QHBoxLayout();
        row->setSpacing(rowSpacing);
        // A long title gives way, with an ellipsis; the keys are always shown whole.
        auto* name = new ElidedLabel(entry.title, Qt::ElideRight, cell);
        name->setObjectName(QStringLiteral("entryTitle"));
        name->setMinimumWidth(1);
        auto* keys = new QLabel(entry.keys, cell);
        keys->setObjectName(QStringLiteral("entryKeys"));
        keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(name);
        row->addStretch(1);
        row->addSpacing(keysGap);
        row->addWidget(keys);
        column->addLayout(row);
    }
    column->addStretch(1);
    return cell;
}

// The width a group's widest row needs, title and keys whole: Linux key names ("Ctrl+Alt+Shift+
// Left") are words, far wider than the glyphs the sheet's width was chosen for.
int widestRow(const std::vector<ShortcutGroup>& groups, const QFont& base) {
    QFont font = base;
    font.setPixelSize(entryPixelSize);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const auto& group : groups)
        for (const auto& entry : group.entries)
            widest =
                std::max(widest, metrics.horizontalAdvance(entry.title) + rowSpacing + keysGap +
                                     metrics.horizontalAdvance(entry.keys) + 2 * keysPadding);
    return widest;
}

}  // namespace

ShortcutsSheet::ShortcutsSheet(const std::vector<ShortcutGroup>& groups, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(localizedTitle("Menu", "Keyboard shortcuts"));
    // Columns as the sheet's width gives them; each as wide as the widest row needs.
    const int columnCount = std::max(1, (width - 2 * inset) / minimumColumnWidth);
    const int columnWidth = std::max(minimumColumnWidth, widestRow(groups, font()));
    setFixedWidth(
        std::max(width, columnCount * columnWidth + (columnCount - 1) * columnSpacing + 2 * inset));
    setStyleSheet(
        QStringLiteral("QLabel { color: #f2f2f2; background: transparent; }"
                       "QLabel#headline { font-weight: 600; font-size: 14px; }"
                       "QLabel#caption { color: #9a9a9a; font-size: 11px; }"
                       "QLabel#groupTitle { color: #9a9a9a; font-size: 10px; font-weight: 600; "
                       "letter-spacing: 0.6px; }"
                       "QLabel#entryTitle { font-size: 12px; }"
                       "QLabel#entryKeys { font-size: 12px; padding: 1px 6px; border-radius: 5px; "
                       "background: rgba(255, 255, 255, 0.12); }"));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(14);
    auto* header = new QHBoxLayout();
    auto* headline = new QLabel(localizedTitle("Menu", "Keyboard Shortcuts"), this);
    headline->setObjectName(QStringLiteral("headline"));
    // The Linux keys of "Hold ⌘ or press ⌘/".
    auto* caption = new QLabel(
        localizedTitle("Menu", "Hold %1 or press %2")
            .arg(QStringLiteral("Ctrl+Shift"), shortcutLabel("/", MenuModifier::command)),
        this);
    caption->setObjectName(QStringLiteral("caption"));
    header->addWidget(headline);
    header->addStretch(1);
    header->addWidget(caption);
    stack->addLayout(header);

    // Groups go in order to the shorter column, so the sheet stays as short as it can.
    auto* columns = new QHBoxLayout();
    columns->setSpacing(columnSpacing);
    std::vector<QVBoxLayout*> stacks;
    std::vector<std::size_t> heights(static_cast<std::size_t>(columnCount), 0);
    for (int index = 0; index < columnCount; ++index) {
        stacks.push_back(new QVBoxLayout());
        stacks.back()->setSpacing(18);
        columns->addLayout(stacks.back(), 1);
    }
    for (const auto& group : groups) {
        const auto shortest = static_cast<std::size_t>(
            std::min_element(heights.begin(), heights.end()) - heights.begin());
        stacks[shortest]->addWidget(groupCell(group, this));
        heights[shortest] += group.entries.size() + 2;  // the title and the gap count too
    }
    for (auto* each : stacks) each->addStretch(1);
    stack->addLayout(columns);
    adjustSize();
}

void ShortcutsSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, QColor::fromRgbF(0.14f, 0.14f, 0.14f, 1.0f));
}

}  // namespace Ombry
