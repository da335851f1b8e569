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

namespace Ombry {

namespace {

constexpr int rowSpacing = 10;
constexpr int keysGap = 8;
constexpr int plateSpacing = 4;
constexpr int columnSpacing = 16;
constexpr int groupSpacing = 18;
// Between two of the keys outside the menus.
constexpr int offMenuEntrySpacing = 4;
// The most columns a wide screen gets.
constexpr int mostColumns = 4;

QLabel* keyPlate(const QString& keys, QWidget* parent) {
    auto* plate = new QLabel(keys, parent);
    plate->setObjectName(QStringLiteral("entryKeys"));
    plate->setTextFormat(Qt::PlainText);
    plate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return plate;
}

QLabel* groupTitle(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title.toUpper(), parent);
    label->setObjectName(QStringLiteral("groupTitle"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* groupCell(const ShortcutGroup& group, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(groupTitle(group.title, cell));
    for (const auto& entry : group.entries) {
        auto* row = new QHBoxLayout();
        row->setSpacing(rowSpacing);
        // Whole: the column is made as wide as this row needs.
        auto* name = new QLabel(entry.title, cell);
        name->setObjectName(QStringLiteral("entryTitle"));
        name->setTextFormat(Qt::PlainText);
        row->addWidget(name);
        row->addStretch(1);
        row->addSpacing(keysGap);
        auto* plates = new QHBoxLayout();
        plates->setSpacing(plateSpacing);
        for (const QString& keys : QStringList{entry.keys} + entry.alsoKeys)
            plates->addWidget(keyPlate(keys, cell));
        row->addLayout(plates);
        column->addLayout(row);
    }
    column->addStretch(1);
    return cell;
}

// The keys that are no menu row's: each entry its keys, then what they do below them, wrapped
// to the column's width.
QWidget* offMenuCell(const std::vector<ShortcutEntry>& entries, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(groupTitle(localizedTitle("Menu", "Other Keys"), cell));
    for (const auto& entry : entries) {
        column->addWidget(keyPlate(entry.keys, cell), 0, Qt::AlignLeft);
        auto* what = new QLabel(entry.title, cell);
        what->setObjectName(QStringLiteral("entryTitle"));
        what->setTextFormat(Qt::PlainText);
        what->setWordWrap(true);
        column->addWidget(what);
        column->addSpacing(offMenuEntrySpacing);
    }
    column->addStretch(1);
    return cell;
}

}  // namespace

ShortcutsSheet::ShortcutsSheet(const std::vector<ShortcutGroup>& groups,
                               const std::vector<ShortcutEntry>& keysOffTheMenus,
                               int availableWidth, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(localizedTitle("Menu", "Keyboard shortcuts"));
    setStyleSheet(
        QStringLiteral("QLabel { color: #f2f2f2; background: transparent; }"
                       "QLabel#headline { font-weight: 600; font-size: 14px; }"
                       "QLabel#caption { color: %1; font-size: 12px; }"
                       "QLabel#groupTitle { color: %1; font-size: 11px; font-weight: 600; "
                       "letter-spacing: 0.6px; }"
                       "QLabel#entryTitle { font-size: 12px; }"
                       "QLabel#entryKeys { font-size: 12px; padding: 1px 6px; border-radius: 5px; "
                       "background: rgba(255, 255, 255, 0.12); }")
            .arg(secondaryText.name()));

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

    // Each column as wide as its widest group needs, so every row shows whole (Linux key names
    // are words, wider than the glyphs the width was made for); as many columns as the screen
    // has room for, so the sheet stays as short as it can.
    std::vector<QWidget*> cells;
    std::vector<std::size_t> lines;
    int columnWidth = minimumColumnWidth;
    for (const auto& group : groups) {
        cells.push_back(groupCell(group, this));
        lines.push_back(group.entries.size() + 2);  // the title and the gap count too
    }
    for (QWidget* cell : cells) {
        cell->ensurePolished();
        columnWidth = std::max(columnWidth, cell->sizeHint().width());
    }
    if (!keysOffTheMenus.empty()) {
        cells.push_back(offMenuCell(keysOffTheMenus, this));
        lines.push_back(3 * keysOffTheMenus.size() + 2);  // keys, a line or two of text
    }
    const int fitting =
        (availableWidth - 2 * inset + columnSpacing) / (columnWidth + columnSpacing);
    const int columnCount =
        std::clamp(fitting, std::max(1, (width - 2 * inset) / minimumColumnWidth), mostColumns);
    // Cells go in order to the shorter column.
    auto* columns = new QHBoxLayout();
    columns->setSpacing(columnSpacing);
    std::vector<QVBoxLayout*> stacks;
    std::vector<std::size_t> heights(static_cast<std::size_t>(columnCount), 0);
    for (int index = 0; index < columnCount; ++index) {
        stacks.push_back(new QVBoxLayout());
        stacks.back()->setSpacing(groupSpacing);
        columns->addLayout(stacks.back(), 1);
    }
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const auto shortest = static_cast<std::size_t>(
            std::min_element(heights.begin(), heights.end()) - heights.begin());
        stacks[shortest]->addWidget(cells[index]);
        heights[shortest] += lines[index];
    }
    for (auto* each : stacks) each->addStretch(1);
    stack->addLayout(columns);

    const int sheetWidth =
        std::max(width, columnCount * columnWidth + (columnCount - 1) * columnSpacing + 2 * inset);
    setFixedWidth(sheetWidth);
    // The wrapped texts make the height depend on the width.
    ensurePolished();
    const int height = stack->hasHeightForWidth() ? stack->totalHeightForWidth(sheetWidth)
                                                  : stack->totalSizeHint().height();
    setFixedHeight(std::max(height, stack->totalMinimumSize().height()));
}

void ShortcutsSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, fill);
}

}  // namespace Ombry
