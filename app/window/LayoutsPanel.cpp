/*
 * Lists the layouts read from the layouts folder, narrows them by the search text and runs open,
 * delete and reveal on the selected one. A load fills all_, and filter() derives shown_ and the
 * table rows from it, one row per entry in the same order, so a row number is also an index into
 * shown_. A reload therefore has to be followed by filter() before the table is right again. Keys
 * typed in the search field also drive the list, through the event filter.
 */
#include "app/window/LayoutsPanel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "app/menu/MainMenu.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/widgets/SearchListKeys.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {
namespace {

using OmbryLibrary::LayoutLibrary;
using OmbryLibrary::LayoutSpec;

constexpr int panelWidth = 460;
constexpr int panelHeight = 360;
constexpr int rowHeight = 34;

// Adds a plain "s" for every count but one: 0 gives "0 layouts", 1 gives "1 layout". Words with an
// irregular plural do not fit.
QString plural(std::size_t count, const char* word) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

QString openTargetTitle(LayoutSpec::OpenTarget target) {
    const auto title = LayoutSpec::openTargetTitle(target);
    return QString::fromUtf8(title.data(), qsizetype(title.size()));
}

// The row is made without a parent; the caller has to hand it to the list, which then owns it
// together with its labels.
QWidget* rowView(const LayoutSpec& spec) {
    auto* row = new QWidget;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(QString::fromStdString(spec.name));
    QFont medium = name->font();
    medium.setPointSize(13);
    medium.setWeight(QFont::Medium);
    name->setFont(medium);
    auto* detail = new QLabel(LayoutsPanel::detailText(spec));
    QFont small = detail->font();
    small.setPointSize(11);
    detail->setFont(small);
    detail->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(name);
    texts->addWidget(detail);
    auto* shortcut = new QLabel(
        spec.shortcut ? MainMenu::shortcutLabelOf("openSavedLayout:", *spec.shortcut) : QString());
    shortcut->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(shortcut);
    row->setAccessibleName(LayoutsPanel::accessibleLabel(spec));
    return row;
}

// Asks the desktop's file manager over D-Bus to select a file. When that call answers with an
// error, the file's parent folder is opened instead, without a selection. A folder skips the call
// and is opened directly.
void revealInFileManager(const std::filesystem::path& path, bool isFile) {
    const QString url = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
    if (isFile) {
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                   QStringLiteral("/org/freedesktop/FileManager1"),
                                                   QStringLiteral("org.freedesktop.FileManager1"),
                                                   QStringLiteral("ShowItems"));
        call << QStringList{url} << QString();
        // Blocks the main thread until the reply comes, for two seconds at most; a timeout also
        // comes back as an error message and leads to the fallback.
        if (QDBusConnection::sessionBus().call(call, QDBus::Block, 2000).type() !=
            QDBusMessage::ErrorMessage)
            return;
    }
    const auto folder = isFile ? path.parent_path() : path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

// Moves the file into the home trash, which is made first when missing (0700): without it the
// trash of the file's volume is guessed, which may not be writable.
void moveToTrash(const std::filesystem::path& file) {
    const auto trash =
        std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
        "Trash";
    // Failures while preparing the folders are dropped, since the move below is tried in any case.
    std::error_code ignored;
    for (const char* part : {"files", "info"})
        std::filesystem::create_directories(trash / part, ignored);
    // Runs on each delete, so a trash folder that already exists gets its permission bits replaced
    // too.
    std::filesystem::permissions(trash, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
    QFile::moveToTrash(QString::fromStdString(file.string()));  // a failure keeps it listed
}

}  // namespace

LayoutsPanel::LayoutsPanel(const TerminalWindowPanes& openPanes)
    : QWidget(nullptr, Qt::Tool), revealer(revealInFileManager), openPanes_(openPanes) {
    setWindowTitle(QStringLiteral("Saved Layouts"));
    resize(panelWidth, panelHeight);
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search layouts"));
    search_->setAccessibleName(QStringLiteral("Search saved layouts"));
    // Lets eventFilter() see key presses before the search field handles them.
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    table_ = new QListWidget;
    table_->setAccessibleName(QStringLiteral("Saved layouts"));
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(table_, &QListWidget::itemDoubleClicked, this, [this] { openSelected(); });
    status_ = new QLabel;
    QFont small = status_->font();
    small.setPointSize(11);
    status_->setFont(small);
    status_->setForegroundRole(QPalette::PlaceholderText);
    auto* reveal = new QPushButton(QStringLiteral("Show in Files"));
    auto* remove = new QPushButton(QStringLiteral("Delete\u2026"));
    auto* open = new QPushButton(QStringLiteral("Open"));
    open->setDefault(true);
    connect(reveal, &QPushButton::clicked, this, [this] { this->reveal(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(open, &QPushButton::clicked, this, [this] { openSelected(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    buttons->addWidget(remove);
    buttons->addWidget(open);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(search_);
    stack->addWidget(table_, 1);
    stack->addWidget(status_);
    stack->addLayout(buttons);
}

QString LayoutsPanel::countPhrase(std::size_t count) {
    return plural(count, "layout");
}

// Load errors take precedence over the count: with three readable layouts and one broken file, the
// line names the broken one and leaves the three unmentioned. The hint on how to save appears only
// when there are neither errors nor entries.
QString LayoutsPanel::statusText(const LayoutLibrary::LoadResult& result) {
    if (!result.errors.empty()) {
        QStringList lines;
        for (const auto& line : result.errors) lines << QString::fromStdString(line);
        return QStringLiteral("Unreadable: ") + lines.join(QStringLiteral("; "));
    }
    if (!result.entries.empty()) return countPhrase(result.entries.size());
    return QString::fromUtf8(emptyStatus).arg(MainMenu::shortcutLabelOf("saveCurrentLayout:"));
}

QString LayoutsPanel::detailText(const LayoutSpec& spec) {
    return plural(spec.root.leaves().size(), "pane") + QStringLiteral(" \u00B7 ") +
           openTargetTitle(spec.openIn);
}

QString LayoutsPanel::accessibleLabel(const LayoutSpec& spec) {
    QString label = QString::fromStdString(spec.name) + QStringLiteral(", ") +
                    plural(spec.root.leaves().size(), "pane");
    if (spec.shortcut)
        label += QStringLiteral(", shortcut ") +
                 MainMenu::shortcutLabelOf("openSavedLayout:", *spec.shortcut);
    return label;
}

void LayoutsPanel::show(TerminalWindow* origin) {
    // The origin is held weakly and may close while the panel is open; openSelected() then looks
    // for another window.
    origin_ = origin;
    windows_ = origin ? origin->registry() : nullptr;
    reload();
    search_->clear();
    // Clearing a field that is already empty emits no textChanged, so the freshly loaded entries
    // would not reach the table without this call.
    filter();
    if (origin && origin->tabGroup()) {
        const QRect frame = origin->tabGroup()->frameGeometry();
        move(frame.center().x() - width() / 2, frame.top() + offsetBelowOrigin);
    }
    QWidget::show();
    raise();
    activateWindow();
    search_->setFocus();
}

// Replaces all_ and the status line only. The table and shown_ keep the previous load until
// filter() runs.
void LayoutsPanel::reload() {
    auto result = LayoutLibrary(WindowLayoutActions::layoutsFolder()).load();
    status_->setText(statusText(result));
    all_ = std::move(result.entries);
}

// Rebuilds shown_ and the table from all_ without touching the disk. It runs on each change of the
// search text and after each reload, and puts the selection back on the first row.
void LayoutsPanel::filter() {
    const std::string query = search_->text().toStdString();
    shown_.clear();
    if (query.empty()) {
        shown_ = all_;
    } else {
        const OmbryLibrary::FuzzyMatcher::Query prepared(query);
        // The score only decides whether an entry stays; matches keep the order of the load and
        // are not ranked.
        for (const auto& entry : all_)
            if (prepared.score(std::string_view(entry.spec.name))) shown_.push_back(entry);
    }
    table_->clear();
    for (const auto& entry : shown_) {
        auto* item = new QListWidgetItem(table_);
        item->setSizeHint(QSize(0, rowHeight));
        item->setData(Qt::AccessibleTextRole, accessibleLabel(entry.spec));
        table_->setItemWidget(item, rowView(entry.spec));
    }
    // With a row selected from the start, the open key works straight after typing. An empty
    // result leaves nothing selected, and opening then beeps.
    if (!shown_.empty()) table_->setCurrentRow(0);
    announceForAccessibility(countPhrase(shown_.size()), table_);
}

// Gives null unless the current row is also selected, as a list can have a current row without a
// selection. The pointer goes into shown_ and is valid only until the next filter().
const LayoutLibrary::Entry* LayoutsPanel::selectedEntry() const {
    const int row = table_->currentRow();
    if (row < 0 || std::size_t(row) >= shown_.size() || !table_->currentItem() ||
        !table_->currentItem()->isSelected())
        return nullptr;
    return &shown_[std::size_t(row)];
}

void LayoutsPanel::moveSelection(int step) {
    if (shown_.empty()) return;
    const int last = int(shown_.size()) - 1;
    const int current = table_->currentRow();
    // Stops at both ends instead of wrapping: with five rows, a step of 1 from row 4 gives 5,
    // clamped back to 4. Without a current row any step goes to row 0.
    const int row = current < 0 ? 0 : std::clamp(current + step, 0, last);
    table_->setCurrentRow(row);
    table_->scrollToItem(table_->item(row));
}

// Opens the selected layout from the data already loaded; the file is checked for existence but
// not read again. The panel hides only once the layout is certain to be handed on, so a refusal
// leaves it open.
void LayoutsPanel::openSelected() {
    const auto* entry = selectedEntry();
    if (!entry) {
        prompts.beep();
        return;
    }
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as gone too.
    if (!std::filesystem::is_regular_file(entry->url, error)) {  // gone since the listing
        prompts.beep();
        reload();
        filter();
        return;
    }
    // A copy, because the entry lives in shown_ and would not survive a filter() run while the
    // layout opens.
    const LayoutSpec spec = entry->spec;
    hide();
    TerminalWindow* window = origin_.data();
    if (!window) window = openPanes_.frontTerminalWindow();
    // The registry is the one taken when the panel was shown, even if another window now stands in
    // for the origin.
    SavedLayouts::open(spec, window, std::nullopt, windows_, prompts);
}

void LayoutsPanel::deleteSelected() {
    const auto* entry = selectedEntry();
    if (!entry) {
        prompts.beep();
        return;
    }
    // Copied before the question, which can run an event loop in which the list may be rebuilt and
    // the entry pointer lose its target.
    const auto file = entry->url;
    const QString message = QStringLiteral("Delete \u201C") +
                            QString::fromStdString(entry->spec.name) + QStringLiteral("\u201D?");
    if (!prompts.question(this, message, QStringLiteral("The file moves to the Trash."),
                          QStringLiteral("Move to Trash")))
        return;
    moveToTrash(file);
    // The folder is read again rather than the row removed, so a file that could not be moved
    // shows up again.
    reload();
    filter();
}

void LayoutsPanel::reveal() {
    const auto folder = WindowLayoutActions::layoutsFolder();
    std::error_code ignored;
    // Makes the folder first, so there is something to open even before any layout has been saved.
    std::filesystem::create_directories(folder, ignored);
    if (const auto* entry = selectedEntry())
        revealer(entry->url, true);
    else
        revealer(folder, false);
}

// A key the list handling takes is swallowed here: it moves the selection, opens the layout or
// hides the panel. Other keys go on to the search field as ordinary typing.
bool LayoutsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        handleSearchListKey(*static_cast<QKeyEvent*>(event),
                            {[this](int step) { moveSelection(step); }, [this] { openSelected(); },
                             [this] { hide(); }}))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace Ombry
