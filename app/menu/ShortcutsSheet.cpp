// Laying out and drawing the shortcuts sheet.
#include "app/menu/ShortcutsSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/menu/MenuKeys.h"
#include "app/menu/MenuModel.h"

namespace Ombry {

namespace {

QWidget* groupCell(const ShortcutGroup& group, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new QLabel(group.title.toUpper(), cell);
    title->setObjectName(QStringLiteral("groupTitle"));
    column->addWidget(title);
    for (const auto& entry : group.entries) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        auto* name = new QLabel(entry.title, cell);
        name->setObjectName(QStringLiteral("entryTitle"));
        auto* keys = new QLabel(entry.keys, cell);
        keys->setObjectName(QStringLiteral("entryKeys"));
        row->addWidget(name);
        row->addStretch(1);
        row->addSpacing(8);
        row->addWidget(keys);
        column->addLayout(row);
    }
    column->addStretch(1);
    return cell;
}

}  // namespace

ShortcutsSheet::ShortcutsSheet(const std::vector<ShortcutGroup>& groups, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(localizedTitle("Menu", "Keyboard shortcuts"));
    setFixedWidth(width);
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

    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(18);
    grid->setHorizontalSpacing(16);
    const int columns = std::max(1, (width - 2 * inset) / minimumColumnWidth);
    for (std::size_t index = 0; index < groups.size(); ++index)
        grid->addWidget(groupCell(groups[index], this), static_cast<int>(index) / columns,
                        static_cast<int>(index) % columns, Qt::AlignTop);
    stack->addLayout(grid);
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
