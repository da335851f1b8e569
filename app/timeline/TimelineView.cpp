// The timeline panel's content: controls, overlay and footer over the state.
#include "app/timeline/TimelineView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "OmbryLibrary/timeline/TimelineDuration.h"
#include "app/timeline/TimelineCanvasView.h"
#include "app/timeline/TimelineLine.h"

namespace Ombry {

using OmbryLibrary::HistoryEntry;
using OmbryLibrary::HistoryFilter;

namespace {

constexpr int toolbarSpacing = 10;
constexpr int sidePadding = 12;
constexpr int toolbarPadding = 8;
constexpr int footerPadding = 7;
constexpr int itemSpacing = 8;
// A picker's first entry (all hosts, all folders) has no data; every other holds its value.
constexpr int pathRole = Qt::UserRole;

// Made without a parent; the layout it is added to gives it one, and with it an owner.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The dimmer colour comes from a palette role, not a fixed value, so these labels follow the
// palette set on the panel.
QLabel* secondaryLabel() {
    auto* label = new QLabel;
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString homeAbbreviated(const std::string& path) {
    return QString::fromStdString(
        OmbryLibrary::LibraryHistoryRow::abbreviatedPath(path, QDir::homePath().toStdString()));
}

}  // namespace

// The toolbar, canvas, overlay and footer must all exist before the closing refresh(), which
// writes to each of them. The canvas shares this view's state, so its changes and the toolbar's
// meet there.
TimelineView::TimelineView(std::shared_ptr<OmbryLibrary::TimelineState> state,
                           std::function<std::shared_ptr<OmbryLibrary::CommandStore>()> store,
                           QWidget* parent)
    : QWidget(parent), state_(std::move(state)), store_(std::move(store)) {
    setMinimumSize(minimumWidth, minimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    column->addWidget(divider());

    auto* area = new QWidget;
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    canvas_ = new TimelineCanvasView(state_, area);
    canvas_->installEventFilter(this);
    overlay_ = secondaryLabel();
    overlay_->setAlignment(Qt::AlignCenter);
    // The overlay lies in the same grid cell as the canvas and above it; without this attribute it
    // would take the pointer events meant for the canvas.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(canvas_, 0, 0);
    stack->addWidget(overlay_, 0, 0, Qt::AlignCenter);
    column->addWidget(area, 1);

    column->addWidget(divider());
    column->addWidget(makeFooter());
    addShortcuts();
    refresh();
}

QWidget* TimelineView::makeToolbar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(sidePadding, toolbarPadding, sidePadding, toolbarPadding);
    row->setSpacing(toolbarSpacing);
    auto* glass = secondaryLabel();
    glass->setText(QStringLiteral("\U0001F50D"));
    row->addWidget(glass);

    filterText_ = new QLineEdit;
    filterText_->setPlaceholderText(QString::fromUtf8(Texts::filterPlaceholder));
    filterText_->setFrame(false);
    filterText_->setMinimumWidth(filterNarrowest);
    // Filters on each edit, with no Return needed; clearing the field sets an empty text.
    connect(filterText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        changeFilter([&](HistoryFilter& filter) { filter.text = text.toStdString(); });
    });
    row->addWidget(filterText_);

    hosts_ = makePicker(QStringLiteral("Host"), &HistoryFilter::host);
    hosts_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(hosts_);
    folders_ = makePicker(QStringLiteral("Folder"), &HistoryFilter::folder);
    folders_->setMaximumWidth(folderPickerWidest);
    row->addWidget(folders_);

    failures_ = new QCheckBox(QString::fromUtf8(Texts::failures));
    connect(failures_, &QCheckBox::toggled, this, [this](bool checked) {
        changeFilter([&](HistoryFilter& filter) {
            filter.status = checked ? HistoryFilter::Status::failed : HistoryFilter::Status::any;
        });
    });
    row->addWidget(failures_);
    row->addStretch(1);

    // Adds buttons to the row in call order. The tip doubles as the accessible name because some
    // buttons show just a symbol.
    const auto button = [&](const QString& text, const char* tip, void (TimelineView::*action)()) {
        auto* made = new QToolButton;
        made->setText(text);
        made->setToolTip(QString::fromUtf8(tip));
        made->setAccessibleName(QString::fromUtf8(tip));
        connect(made, &QToolButton::clicked, this, action);
        row->addWidget(made);
        return made;
    };
    button(QStringLiteral("\u2212"), Texts::zoomOut, &TimelineView::zoomOut);
    button(QStringLiteral("+"), Texts::zoomIn, &TimelineView::zoomIn);
    button(QString::fromUtf8(Texts::fit), Texts::fit, &TimelineView::fit);
    button(QStringLiteral("\u21bb"), Texts::reload, &TimelineView::reload);
    return bar;
}

// The member pointer tells the shared handler which filter field to set, so the host and folder
// pickers need no handlers of their own. The value comes from the entry's data, not its label,
// which may be shortened.
QComboBox* TimelineView::makePicker(const QString& name,
                                    std::optional<std::string> HistoryFilter::*field) {
    auto* picker = new QComboBox;
    picker->setAccessibleName(name);
    connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, field](int index) {
        // Filling a picker moves its current index too; only a change made outside
        // refreshPickers() may reach the filter.
        if (refreshingPickers_) return;
        // The first entry has no data, so its QVariant is invalid and the field becomes nullopt,
        // which lifts that filter. An index of -1 ends the same way.
        const QVariant chosen = picker->itemData(index, pathRole);
        changeFilter([&](HistoryFilter& filter) {
            filter.*field =
                chosen.isValid() ? std::optional(chosen.toString().toStdString()) : std::nullopt;
        });
    });
    return picker;
}

QWidget* TimelineView::makeFooter() {
    auto* footer = new QWidget;
    QFont caption = footer->font();
    // Set on the footer so that its labels and buttons inherit it: a 10 point font becomes 8.5.
    // The command label takes its own monospace font at the whole-number size.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    footer->setFont(caption);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(sidePadding, footerPadding, sidePadding, footerPadding);
    row->setSpacing(toolbarSpacing);

    // The item row and the message share this place in the footer; refreshFooter() shows one and
    // hides the other.
    itemRow_ = new QWidget;
    auto* item = new QHBoxLayout(itemRow_);
    item->setContentsMargins(0, 0, 0, 0);
    item->setSpacing(itemSpacing);
    mark_ = new QLabel;
    command_ = new QLabel;
    command_->setFont(QFont(QStringLiteral("monospace"), caption.pointSize()));
    exit_ = new QLabel;
    started_ = secondaryLabel();
    duration_ = secondaryLabel();
    folder_ = secondaryLabel();
    for (QLabel* label : {mark_, command_, exit_, started_, duration_, folder_})
        item->addWidget(label);
    row->addWidget(itemRow_);
    message_ = secondaryLabel();
    row->addWidget(message_);
    row->addStretch(1);
    count_ = secondaryLabel();
    row->addWidget(count_);
    copy_ = new QPushButton(QString::fromUtf8(Texts::copyAsScript));
    connect(copy_, &QPushButton::clicked, this, &TimelineView::copyAsScript);
    row->addWidget(copy_);
    save_ = new QPushButton(QString::fromUtf8(Texts::saveToLibrary));
    connect(save_, &QPushButton::clicked, this, &TimelineView::saveToLibrary);
    row->addWidget(save_);
    return footer;
}

// The keys call the same methods as the buttons. The window context lets them work wherever the
// focus is in the panel's window, the filter field included.
void TimelineView::addShortcuts() {
    const auto add = [this](QKeySequence keys, void (TimelineView::*action)()) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Minus), &TimelineView::zoomOut);
    add(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TimelineView::zoomIn);
    add(QKeySequence(Qt::CTRL | Qt::Key_0), &TimelineView::fit);
    add(QKeySequence(Qt::CTRL | Qt::Key_R), &TimelineView::reload);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &TimelineView::copyAsScript);
    add(QKeySequence(Qt::CTRL | Qt::Key_S), &TimelineView::saveToLibrary);
}

// Keeps width_ equal to the plot's width, which fit() and zoomCentre() rely on: a canvas 980 wide
// less the 180 of the label column gives 800. The event itself still goes on to the canvas.
bool TimelineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Resize) {
        const double next = canvas_->width() - TimelineCanvasView::labelWidth;
        if (next != width_) width_ = next;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Actions ----

double TimelineView::zoomCentre() const {
    // The date in the middle of the plot. With a start of 1000, a plot 800 wide and 2 seconds per
    // point it is 1000 + 800 * 0.5 * 2 = 1800.
    return state_->visibleStart() + width_ * 0.5 * state_->secondsPerPoint();
}

void TimelineView::zoomIn() {
    state_->zoom(zoomInFactor, zoomCentre());
}

void TimelineView::zoomOut() {
    state_->zoom(zoomOutFactor, zoomCentre());
}

// The plot's width alone is passed, without the label column, since bars are not drawn under the
// labels.
void TimelineView::fit() {
    state_->fit(width_);
}

void TimelineView::reload() {
    state_->reload();
}

void TimelineView::copyAsScript() {
    state_->copyAsScript();
}

void TimelineView::saveToLibrary() {
    // Checked before store_ is called, so that an empty selection never asks for the library. An
    // unset store function or a null store also ends without saving.
    if (state_->selectedItems().empty()) return;
    if (const auto store = store_ ? store_() : nullptr) state_->saveToLibrary(*store);
}

// Edits a copy of the whole filter and hands it back, so changing one control keeps the others:
// ticking failures leaves the chosen host, folder and text in place.
void TimelineView::changeFilter(const std::function<void(HistoryFilter&)>& change) {
    HistoryFilter filter = state_->filter();
    change(filter);
    state_->setFilter(std::move(filter));
}

// ---- Showing the state ----

void TimelineView::refresh() {
    refreshPickers();
    if (state_->timeline().items().empty()) {
        // The order matters: during loading the entries may be empty too, and that must not read
        // as having no history. When entries exist but no items do, the filter has left nothing to
        // show.
        overlay_->setText(QString::fromUtf8(state_->loading()           ? Texts::loading
                                            : state_->entries().empty() ? Texts::noHistory
                                                                        : Texts::noMatch));
        overlay_->show();
    } else {
        overlay_->hide();
    }
    refreshFooter();
    // Only schedules a repaint, so several refreshes in a row can share one.
    canvas_->update();
}

// Rebuilds the lists only when the hosts, folders or chosen values differ from those last shown,
// so frequent refreshes leave an open picker alone. pickersFilled_ forces the first run, when
// empty lists would compare equal and the "all" entries would never be added.
void TimelineView::refreshPickers() {
    const auto& filter = state_->filter();
    if (pickersFilled_ && shownHosts_ == state_->hosts() && shownFolders_ == state_->folders() &&
        shownHost_ == filter.host && shownFolder_ == filter.folder)
        return;
    pickersFilled_ = true;
    shownHosts_ = state_->hosts();
    shownFolders_ = state_->folders();
    shownHost_ = filter.host;
    shownFolder_ = filter.folder;
    // clear(), addItem() and setCurrentIndex() can each signal an index change. Without this flag,
    // clearing the hosts would reach the handler with index -1 and wipe the host filter in the
    // middle of the rebuild.
    refreshingPickers_ = true;
    hosts_->clear();
    hosts_->addItem(QString::fromUtf8(Texts::allHosts));
    // The label is made fit for one line while the data keeps the full host, which is what the
    // filter receives. If the filter's host is not in the list, the first entry stays current.
    for (const auto& host : state_->hosts()) {
        hosts_->addItem(TimelineLine::of(host), QString::fromStdString(host));
        if (filter.host == host) hosts_->setCurrentIndex(hosts_->count() - 1);
    }
    folders_->clear();
    folders_->addItem(QString::fromUtf8(Texts::allFolders));
    for (const auto& folder : state_->folders()) {
        // The home folder is abbreviated before the text is cut to one line, so the limit applies
        // to the short form.
        folders_->addItem(TimelineLine::of(homeAbbreviated(folder).toStdString()),
                          QString::fromStdString(folder));
        if (filter.folder == folder) folders_->setCurrentIndex(folders_->count() - 1);
    }
    refreshingPickers_ = false;
}

void TimelineView::showItem(const HistoryEntry& entry) {
    // A missing exit code is an outcome of its own, shown in gray, and must be tested before the
    // value is read; only a known code of zero counts as success.
    if (!entry.exitCode) {
        mark_->setText(QStringLiteral("\u25cc"));
        mark_->setStyleSheet(QStringLiteral("color: gray"));
    } else if (*entry.exitCode != 0) {
        mark_->setText(QStringLiteral("\u2716"));
        mark_->setStyleSheet(QStringLiteral("color: #ff453a"));
    } else {
        mark_->setText(QStringLiteral("\u2714"));
        mark_->setStyleSheet(QStringLiteral("color: #30d158"));
    }
    const QString line = TimelineLine::of(entry.command);
    // Eliding in the middle keeps both the start and the end of a long command, within 360 pixels
    // measured in the label's own font.
    command_->setText(command_->fontMetrics().elidedText(line, Qt::ElideMiddle, 360));
    const bool failed = entry.exitCode && *entry.exitCode != 0;
    // The labels are reused from item to item, so a part without a value is hidden; otherwise the
    // previous item's text would still show.
    exit_->setVisible(failed);
    if (failed) {
        exit_->setText(QStringLiteral("exit %1").arg(*entry.exitCode));
        exit_->setStyleSheet(QStringLiteral("color: #ff453a"));
    }
    started_->setText(
        QString::fromStdString(OmbryLibrary::TimelineDates::abbreviatedDateTime(entry.startedAt)));
    duration_->setVisible(entry.duration.has_value());
    if (entry.duration)
        duration_->setText(
            QString::fromStdString(OmbryLibrary::timelineDurationText(*entry.duration)));
    folder_->setVisible(entry.cwd.has_value());
    // Eliding on the left keeps the innermost folders, the part that tells long paths apart.
    if (entry.cwd)
        folder_->setText(folder_->fontMetrics().elidedText(
            TimelineLine::of(homeAbbreviated(*entry.cwd).toStdString()), Qt::ElideLeft, 240));
}

void TimelineView::refreshFooter() {
    // The hovered item goes before the selected one, so moving the pointer away brings the
    // selection back. With neither, the status message is shown, or the hint when there is no
    // status.
    const auto& shown = state_->hoveredItem() ? state_->hoveredItem() : state_->selectedItem();
    itemRow_->setVisible(shown.has_value());
    message_->setVisible(!shown);
    if (shown)
        showItem(shown->entry);
    else
        message_->setText(state_->status() ? TimelineLine::of(*state_->status())
                                           : QString::fromUtf8(Texts::hint));
    // This counts the items of the selection as a whole, not the one item described on the left,
    // so the count and buttons can show beside a hovered item. At zero all three are hidden and
    // the text set below is not seen.
    const std::size_t selected = state_->selectedItems().size();
    for (QWidget* part : std::initializer_list<QWidget*>{count_, copy_, save_})
        part->setVisible(selected > 0);
    count_->setText(selected == 1 ? QStringLiteral("1 command")
                                  : QStringLiteral("%1 commands").arg(selected));
}

QString TimelineView::overlayText() const {
    // Visibility is asked relative to this view, so the answer holds even while the panel itself
    // is hidden or not yet shown.
    return overlay_->isVisibleTo(const_cast<TimelineView*>(this)) ? overlay_->text() : QString();
}

// Reads back what the footer shows, with elided texts as they stand and hidden parts left out. A
// failed command in a selection of three gives its mark, command, "exit 2", start and so on, then
// "3 commands", joined by bars.
QString TimelineView::footerText() const {
    QStringList parts;
    const auto* self = const_cast<TimelineView*>(this);
    if (itemRow_->isVisibleTo(self)) {
        for (QLabel* label : {mark_, command_, exit_, started_, duration_, folder_})
            if (label->isVisibleTo(self)) parts << label->text();
    } else {
        parts << message_->text();
    }
    if (count_->isVisibleTo(self)) parts << count_->text();
    return parts.join(QStringLiteral(" | "));
}

}  // namespace Ombry
