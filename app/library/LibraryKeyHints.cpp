// The footer's key hints.
#include "app/library/LibraryKeyHints.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

#include "app/menu/MenuKeys.h"
#include "app/widgets/WrappingRowLayout.h"

namespace Ombry {

namespace {

// Fills the panel's footer with key caps and labels for one tab. showTab empties the wrapping
// layout made by the constructor and builds the hints anew, but returns early when the wanted tab
// is already shown, so it can be called on each redraw. The helper functions above it make one cap
// with its label and give both the same text size.
constexpr int sidePadding = 16;
constexpr int verticalPadding = 8;
constexpr int spacing = 14;

QFont captionFont(bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // Sized from the default font in both cases, so the fixed-pitch caps and the proportional
    // labels match.
    font.setPointSizeF(QFont().pointSizeF() - 2);
    return font;
}

QWidget* hint(const QString& key, const QString& label, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* cap = new QLabel(key, item);
    cap->setFont(captionFont(true));
    cap->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(128,128,128,0.18); border-radius: 4px; padding: 1px 5px; }"));
    auto* text = new QLabel(label, item);
    text->setFont(captionFont(false));
    text->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(cap);
    row->addWidget(text);
    return item;
}

// A Command shortcut as a key cap ("Ctrl+Shift+N").
QString command(const char* key) {
    return shortcutLabel(key, MenuModifier::command);
}

}  // namespace

LibraryKeyHints::LibraryKeyHints(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("libraryFooter"));
    // A narrow panel puts the hints that do not fit on a second line: each key cap stays whole.
    auto* row = new WrappingRowLayout(this, spacing, verticalPadding / 2);
    row->setContentsMargins(sidePadding, verticalPadding, sidePadding, verticalPadding);
}

void LibraryKeyHints::showTab(OmbryLibrary::LibraryTab tab) {
    using OmbryLibrary::LibraryTab;
    // shown_ starts out as the shortcuts tab, so without built_ a first call for that tab would
    // return here and leave the footer empty.
    if (built_ && tab == shown_) return;
    built_ = true;
    shown_ = tab;
    QLayout* row = layout();
    // takeAt gives up the layout item but not the widget, which is still a child of this footer,
    // so each is released separately. It returns null once the layout is empty, which ends the
    // loop.
    while (auto* item = row->takeAt(0)) {
        if (auto* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // Return keeps its place on the shortcuts tab, with a dash in place of an action.
    row->addWidget(hint(shortcutKeyGlyph(MenuKey::returnKey),
                        tab == LibraryTab::shortcuts ? QStringLiteral("—") : tr("Insert at prompt"),
                        this));
    row->addWidget(hint(QStringLiteral("↑↓"), tr("Select"), this));
    if (tab == LibraryTab::commands) {
        row->addWidget(hint(command("n"), tr("New"), this));
        row->addWidget(hint(command("e"), tr("Edit"), this));
        row->addWidget(hint(command("b"), tr("Favorite"), this));
    }
    if (tab == LibraryTab::history) row->addWidget(hint(command("s"), tr("Save as command"), this));
    auto* never = new QLabel(tr("Inserted, never run"), this);
    never->setFont(captionFont(false));
    never->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(never);
    row->addWidget(hint(QStringLiteral("Esc"), tr("Close"), this));
}

}  // namespace Ombry
