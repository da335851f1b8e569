// The library panel's root widget: layout, drawing the view's state, and the key map.
#include "app/library/LibraryPanelView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <thread>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "app/library/LibraryCommandEditor.h"
#include "app/library/LibraryCommandRow.h"
#include "app/library/LibraryFillInForm.h"
#include "app/library/LibraryHistoryFilterBar.h"
#include "app/library/LibraryHistoryRowView.h"
#include "app/library/LibraryKeyHints.h"
#include "app/library/LibraryRowList.h"
#include "app/library/LibraryShortcutsView.h"
#include "app/library/LibrarySymbols.h"
#include "app/menu/MenuKeys.h"

namespace Ombry {

namespace {

using OmbryLibrary::LibraryKey;
using OmbryLibrary::LibraryTab;

// Draws the panel from one model: the search field, tabs, rows and keys call the model, and its
// `changed` callback runs render, which copies the state back into the widgets. The constructor
// builds the widgets, then connects the callback; start lets the model appear and loads the stored
// history on a worker thread. render handles the header, filter bar, footer, alert and focus, and
// leaves the page in the middle to renderContent. Keys come through an event filter on the
// application, so the key map is tried before the focused widget gets them.
constexpr int headerSide = 16;
constexpr int headerVertical = 12;
constexpr int headerSpacing = 10;
constexpr int glassSide = 18;
constexpr int emptyTop = 60;
constexpr double dividerOpacity = 0.5;
// Characters of a command a row's spoken text reads.
constexpr qsizetype accessibleTextLimit = 200;

// The first three values are the indexes that content_ gives its pages, so buildContent has to add
// them in this order. The forms are added later, behind them.
enum Page { listPage, emptyPage, shortcutsPage, formPage };

// The colour is read from the parent's palette once and fixed in the style sheet, so the parent
// needs its final palette before the divider is made.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    QColor color = parent->palette().color(QPalette::Mid);
    color.setAlphaF(dividerOpacity);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(color.name(QColor::HexArgb)));
    return line;
}

class GlassIcon final : public QWidget {
  public:
    explicit GlassIcon(QWidget* parent) : QWidget(parent) { setFixedSize(glassSide, glassSide); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        LibrarySymbols::magnifyingGlass(painter, rect(),
                                        palette().color(QPalette::PlaceholderText));
    }
};

// The Command key (Ctrl+Shift) with a key of the map; Shift may have turned a digit into its
// symbol.
std::optional<LibraryKey> commandKey(const QKeyEvent& event) {
    // The mask drops the keypad flag and keeps Alt and Meta, so the comparison demands exactly
    // Ctrl and Shift: Ctrl+Shift+Alt+N is not a key of the map.
    const auto held = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                           Qt::AltModifier | Qt::MetaModifier);
    if (held != (Qt::ControlModifier | Qt::ShiftModifier)) return std::nullopt;
    switch (event.key()) {
        // On a US layout Shift turns 1, 2 and 3 into "!", "@" and "#", and Qt may report either
        // form, so each tab key is listed twice.
        case Qt::Key_1:
        case Qt::Key_Exclam:
            return LibraryKey::commandOne;
        case Qt::Key_2:
        case Qt::Key_At:
            return LibraryKey::commandTwo;
        case Qt::Key_3:
        case Qt::Key_NumberSign:
            return LibraryKey::commandThree;
        case Qt::Key_N:
            return LibraryKey::commandN;
        case Qt::Key_E:
            return LibraryKey::commandE;
        case Qt::Key_S:
            return LibraryKey::commandS;
        case Qt::Key_B:
            return LibraryKey::commandB;
        default:
            return std::nullopt;
    }
}

QString placeholder(LibraryTab tab) {
    switch (tab) {
        case LibraryTab::commands:
            return QObject::tr("Search saved commands");
        case LibraryTab::history:
            return QObject::tr("Search history");
        case LibraryTab::shortcuts:
            return QObject::tr("Search shortcuts");
    }
    return {};
}

}  // namespace

// The model is created before any widget because the filter bar, the rows and the forms hold a
// reference to it.
LibraryPanelView::LibraryPanelView(OmbryLibrary::LibraryContext context, LibraryTab tab,
                                   std::shared_ptr<OmbryLibrary::CommandStore> store,
                                   QWidget* parent)
    : QWidget(parent),
      model_(
          std::make_unique<OmbryLibrary::LibraryView>(std::move(context), tab, std::move(store))) {
    setObjectName(QStringLiteral("libraryPanel"));
    setAttribute(Qt::WA_StyledBackground, false);
    // paintEvent draws a rounded, translucent background; an automatic fill would show square
    // corners behind it.
    setAutoFillBackground(false);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x22));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    // Set before the children are built, because the dividers read their colour from it.
    setPalette(dark);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    filterBar_ = new LibraryHistoryFilterBar(*model_, this);
    column->addWidget(filterBar_);
    column->addWidget(divider(this));
    buildContent(column);
    column->addWidget(divider(this));
    footer_ = new LibraryKeyHints(this);
    column->addWidget(footer_);
    buildAlert();
    // Reaches the widgets that exist by now. The forms created later in renderContent need their
    // own call.
    adoptPalette(this, palette());

    // Connected last, because render touches nearly all the widgets built above.
    model_->changed = [this] { render(); };
    // Keys of the map are taken wherever the focus is inside the panel.
    qApp->installEventFilter(this);
}

LibraryPanelView::~LibraryPanelView() {
    // Cut off first, so a change in the model during teardown cannot call render on widgets that
    // are being destroyed.
    model_->changed = nullptr;
    qApp->removeEventFilter(this);
}

void LibraryPanelView::buildHeader(QVBoxLayout* column) {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(headerSide, headerVertical, headerSide, headerVertical);
    row->setSpacing(headerSpacing);
    row->addWidget(new GlassIcon(header));
    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("librarySearch"));
    search_->setFrame(false);
    QFont title3 = search_->font();
    title3.setPointSizeF(title3.pointSizeF() + 4);
    search_->setFont(title3);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // textEdited reports typing but not setText, so the text that render writes into the field
    // does not come back as a new query.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setQuery(text.toStdString()); });
    search_->installEventFilter(this);
    row->addWidget(search_, 1);
    auto* picker = new QWidget(header);
    picker->setFixedWidth(pickerWidth);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    // The buttons are stored in the order of allLibraryTabs; render matches them to the tabs by
    // index.
    for (const auto tab : OmbryLibrary::allLibraryTabs) {
        auto* button = new QPushButton(QString::fromUtf8(rawValue(tab)), picker);
        button->setObjectName(QStringLiteral("libraryTab") + QString::fromUtf8(rawValue(tab)));
        button->setCheckable(true);
        // Clicking a tab leaves the keyboard where it was, normally in the search field.
        button->setFocusPolicy(Qt::NoFocus);
        group->addButton(button);
        segments->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, tab] { model_->setTab(tab); });
        tabButtons_.push_back(button);
    }
    row->addWidget(picker);
    column->addWidget(header);
}

void LibraryPanelView::buildContent(QVBoxLayout* column) {
    content_ = new QStackedWidget(this);
    // Commands and history share one page of content_ through this inner stack, and renderContent
    // chooses between the two lists.
    auto* lists = new QStackedWidget(content_);
    commandList_ =
        new LibraryRowList(new LibraryCommandRow(*model_), LibraryCommandRow::height, lists);
    commandList_->setObjectName(QStringLiteral("libraryCommands"));
    connect(commandList_, &LibraryRowList::rowClicked, this, &LibraryPanelView::commandRowClicked);
    historyList_ = new LibraryRowList(new LibraryHistoryRowView(*model_),
                                      LibraryHistoryRowView::height, lists);
    historyList_->setObjectName(QStringLiteral("libraryHistory"));
    // The lists hold no row data of their own: tooltips and spoken text are fetched from the model
    // when they are asked for.
    commandList_->rows().rowData = [this](int row, int role) { return commandRowText(row, role); };
    historyList_->rows().rowData = [this](int row, int role) { return historyRowText(row, role); };
    connect(historyList_, &LibraryRowList::rowClicked, this,
            [this](int row, QPoint) { model_->clickRow(static_cast<std::size_t>(row)); });
    connect(historyList_, &LibraryRowList::rowMenuRequested, this,
            &LibraryPanelView::showHistoryMenu);
    lists->addWidget(commandList_);
    lists->addWidget(historyList_);
    content_->addWidget(lists);  // listPage

    empty_ = new QWidget(content_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, emptyTop, 0, 0);
    emptyColumn->setSpacing(headerSpacing);
    emptyMessage_ = new QLabel(empty_);
    emptyMessage_->setObjectName(QStringLiteral("libraryEmpty"));
    emptyMessage_->setAlignment(Qt::AlignHCenter);
    emptyMessage_->setForegroundRole(QPalette::PlaceholderText);
    emptyMessage_->setWordWrap(true);
    emptyColumn->addWidget(emptyMessage_);
    emptyButton_ = new QPushButton(
        tr("New command (%1)").arg(shortcutLabel("n", MenuModifier::command)), empty_);
    emptyButton_->setObjectName(QStringLiteral("libraryEmptyNew"));
    connect(emptyButton_, &QPushButton::clicked, this, [this] { model_->startNewCommand(); });
    emptyColumn->addWidget(emptyButton_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    content_->addWidget(empty_);  // emptyPage

    shortcuts_ = new LibraryShortcutsView(content_);
    content_->addWidget(shortcuts_);  // shortcutsPage
    column->addWidget(content_, 1);
}

void LibraryPanelView::buildAlert() {
    // Not added to the column layout: the alert floats over the content, and render sizes and
    // places it.
    alert_ = new QWidget(this);
    alert_->setObjectName(QStringLiteral("libraryFailureAlert"));
    alert_->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(alert_);
    auto* title = new QLabel(tr("Command library"), alert_);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    alertMessage_ = new QLabel(alert_);
    alertMessage_->setWordWrap(true);
    column->addWidget(alertMessage_);
    auto* ok = new QPushButton(tr("OK"), alert_);
    ok->setObjectName(QStringLiteral("libraryFailureOK"));
    connect(ok, &QPushButton::clicked, this, [this] { model_->dismissFailure(); });
    column->addWidget(ok, 0, Qt::AlignRight);
    alert_->hide();
}

void LibraryPanelView::adoptPalette(QWidget* widget, const QPalette& palette) {
    widget->setPalette(palette);
    // findChildren goes through all levels, so nested widgets get the colours directly and do not
    // depend on inheritance.
    for (auto* child : widget->findChildren<QWidget*>()) child->setPalette(palette);
}

void LibraryPanelView::start() {
    model_->appear();
    loadStoredHistory();
}

void LibraryPanelView::loadStoredHistory() {
    // A copy of the function, so that the worker thread has no need of the model. Without a loader
    // no thread is started.
    const auto load = model_->context().loadHistory;
    if (!load) return;
    // The load runs away from the main thread; its result applies only while this view lives.
    QPointer<LibraryPanelView> self = this;
    // The lambda takes no stop token, so destroying or replacing the thread object waits until a
    // running load has finished.
    historyLoad_ = std::jthread([load, self] {
        auto entries = load();
        // Posted to the application object, because the view may be gone by then. The weak pointer
        // is tested inside the posted call, on the main thread, where the view is also destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [self, entries = std::move(entries)]() mutable {
                if (self) self->model_->historyLoaded(std::move(entries));
            },
            Qt::QueuedConnection);
    });
}

// The model's flag is set along with the real focus: losing the focus clears it, and render uses
// it to decide whether the field should get the focus back.
void LibraryPanelView::focusSearch() {
    search_->setFocus(Qt::OtherFocusReason);
    model_->setSearchFocused(true);
}

void LibraryPanelView::commandRowClicked(int row, QPoint inRow) {
    // A negative row becomes a very large index and fails the range test, as in the other row
    // handlers.
    const auto index = static_cast<std::size_t>(row);
    if (index >= model_->commands().size()) return;
    // The star's place is worked out from the viewport's current width, and inRow is relative to
    // the row. The 4 pixels added on each side make the star easier to hit; a click there toggles
    // the favorite and does not count as a click on the row.
    if (LibraryCommandRow::starRect({commandList_->viewport()->width(), LibraryCommandRow::height})
            .adjusted(-4, -4, 4, 4)
            .contains(inRow)) {
        // A copy, because setFavorite may change the list that the element lives in.
        const auto command = model_->commands()[index];
        model_->setFavorite(command, !command.isFavorite);
        return;
    }
    model_->clickRow(index);
}

QVariant LibraryPanelView::commandRowText(int row, int role) const {
    const auto index = static_cast<std::size_t>(row);
    if (index >= model_->commands().size()) return {};
    const auto& command = model_->commands()[index];
    // One tooltip serves the whole row: the badge's help when the command has an abbreviation,
    // else the star's.
    if (role == Qt::ToolTipRole)
        return command.abbreviation
                   ? LibraryCommandRow::badgeHelp(QString::fromStdString(*command.abbreviation))
                   : LibraryCommandRow::starHelp(command.isFavorite);
    // The three texts are passed to one arg call, which replaces the markers in a single pass. A
    // command that itself contains "%1" is therefore read out unchanged.
    if (role == Qt::AccessibleTextRole)
        return QStringLiteral("%1, %2, %3")
            .arg(QString::fromStdString(command.title),
                 QString::fromStdString(command.commandTemplate).left(accessibleTextLimit),
                 command.isFavorite ? tr("Favorite") : tr("Not favorite"));
    return {};
}

QVariant LibraryPanelView::historyRowText(int row, int role) const {
    const auto index = static_cast<std::size_t>(row);
    if (index >= model_->historyItems().size() || role != Qt::AccessibleTextRole) return {};
    const auto& entry = model_->historyItems()[index];
    // Reads as outcome, command and, for an entry from another host, the host's label, separated
    // by commas.
    QString text = QString::fromStdString(OmbryLibrary::LibraryHistoryRow::outcomeLabel(entry)) +
                   QStringLiteral(", ") +
                   QString::fromStdString(entry.command).left(accessibleTextLimit);
    if (const auto host =
            OmbryLibrary::LibraryHistoryRow::hostBadge(entry, model_->context().localHost))
        text += QStringLiteral(", ") +
                QString::fromStdString(OmbryLibrary::LibraryHistoryRow::hostBadgeLabel(*host));
    return text;
}

void LibraryPanelView::showHistoryMenu(int row, QPoint global) {
    const auto index = static_cast<std::size_t>(row);
    if (index >= model_->historyItems().size()) return;
    // Copied because the menu runs its own event loop: stored history can arrive while it is open
    // and replace the list behind the row.
    const auto entry = model_->historyItems()[index];
    QMenu menu(this);
    menu.addAction(tr("Save as Command…"), this,
                   [this, entry] { model_->saveHistoryEntryAsCommand(entry); });
    menu.addAction(tr("Copy"), this, [entry] {
        QApplication::clipboard()->setText(QString::fromStdString(entry.command));
    });
    menu.exec(global);
}

void LibraryPanelView::render() {
    // Setting focus or text below can send events that change the model, and its callback would
    // enter here again. The nested call returns at once.
    if (rendering_) return;
    rendering_ = true;
    const auto tab = model_->tab();
    // Relies on tabButtons_ having one button for each entry of allLibraryTabs, in the same order.
    for (std::size_t i = 0; i < tabButtons_.size(); ++i)
        tabButtons_[i]->setChecked(OmbryLibrary::allLibraryTabs[i] == tab);
    // setText moves the cursor to the end, so the field is written only when the model's query
    // differs, for example after the model reset it. Typing in the middle of a word is left
    // undisturbed.
    if (search_->text().toStdString() != model_->query())
        search_->setText(QString::fromStdString(model_->query()));
    search_->setPlaceholderText(placeholder(tab));
    search_->setAccessibleName(tr("Search %1").arg(QString::fromUtf8(rawValue(tab)).toLower()));
    // A fill-in or edit form takes the place of the list, so the history filters are hidden with
    // it even on the history tab.
    const bool form = model_->filling() || model_->editing();
    filterBar_->setVisible(tab == LibraryTab::history && !form);
    filterBar_->refresh();
    renderContent();
    footer_->showTab(tab);
    alert_->setVisible(model_->saveFailure().has_value());
    if (model_->saveFailure()) {
        alertMessage_->setText(QString::fromStdString(*model_->saveFailure()));
        alert_->adjustSize();
        // In a panel 680 wide the alert is 453 wide and starts at x 113. The message wraps, so its
        // height is known only once the width is fixed, and the size is adjusted again before the
        // position is computed.
        alert_->setFixedWidth(width() * 2 / 3);
        alert_->adjustSize();
        alert_->move((width() - alert_->width()) / 2, (height() - alert_->height()) / 3);
        alert_->raise();
    }
    // The phrase editor goes before the search field when both could take the focus. Its test
    // needs the visibility set earlier in this call.
    if (model_->showsHistoryPhrase() && filterBar_->isVisible())
        filterBar_->focusPhrase();
    else if (model_->searchFocused() && !search_->hasFocus())
        search_->setFocus(Qt::OtherFocusReason);
    rendering_ = false;
}

void LibraryPanelView::renderContent() {
    const auto tab = model_->tab();
    // The pages are tried in a fixed order: fill-in form, command editor, shortcuts, then the
    // lists. A form left behind by an earlier state is removed on the way.
    if (model_->filling()) {
        if (editor_) editor_->deleteLater();
        if (!fillIn_) {
            // Created once and then refreshed on later renders. The first field gets the focus
            // only on creation, so a redraw does not pull the cursor away from the field in use.
            fillIn_ = new LibraryFillInForm(*model_, content_);
            adoptPalette(fillIn_, palette());
            // The form becomes the current page before it asks for the focus, because the other
            // pages of the stack are hidden.
            content_->addWidget(fillIn_);
            content_->setCurrentWidget(fillIn_);
            fillIn_->focusFirstField();
        }
        fillIn_->refresh();
        content_->setCurrentWidget(fillIn_);
        return;
    }
    if (fillIn_) fillIn_->deleteLater();
    if (model_->editing()) {
        // An editor for the same command id is kept as it is, since a new one on each render would
        // start over from the model's command. Another id means another command, and the old
        // editor is replaced.
        if (!editor_ || editor_->form().command.id != model_->editing()->id) {
            if (editor_) editor_->deleteLater();
            editor_ = new LibraryCommandEditor(*model_, *model_->editing(), content_);
            adoptPalette(editor_, palette());
            content_->addWidget(editor_);
            content_->setCurrentWidget(editor_);
            editor_->focusFirstField();
        }
        content_->setCurrentWidget(editor_);
        return;
    }
    if (editor_) editor_->deleteLater();
    if (tab == LibraryTab::shortcuts) {
        // The groups are rebuilt when the query changed, when the page is about to be shown again,
        // or when it has no content yet. Other renders keep the built page.
        if (shownQuery_ != model_->query() || content_->currentWidget() != shortcuts_ ||
            shortcuts_->widget() == nullptr)
            shortcuts_->showGroups(model_->filteredShortcuts());
        shownQuery_ = model_->query();
        content_->setCurrentWidget(shortcuts_);
        return;
    }
    const int selected = static_cast<int>(model_->selection());
    // The cast holds because buildContent adds the inner stack as the first page.
    auto* lists = static_cast<QStackedWidget*>(content_->widget(listPage));
    if (tab == LibraryTab::commands) {
        // An empty list shows the message page with the current query in it and offers a new
        // command.
        if (model_->commands().empty()) {
            emptyMessage_->setText(
                tr("No saved command matches “%1”.").arg(QString::fromStdString(model_->query())));
            emptyButton_->show();
            content_->setCurrentWidget(empty_);
            return;
        }
        commandList_->showRows(static_cast<int>(model_->commands().size()), selected);
        lists->setCurrentWidget(commandList_);
    } else {
        if (model_->historyItems().empty()) {
            // An empty source means there is no history at all; otherwise entries exist and the
            // filters or the query hid them. The button belongs to the commands tab and is hidden
            // here.
            emptyMessage_->setText(model_->historySource().empty()
                                       ? tr("Commands you run appear here.")
                                       : tr("No command matches these filters."));
            emptyButton_->hide();
            content_->setCurrentWidget(empty_);
            return;
        }
        historyList_->showRows(static_cast<int>(model_->historyItems().size()), selected);
        lists->setCurrentWidget(historyList_);
    }
    content_->setCurrentWidget(lists);
}

bool LibraryPanelView::eventFilter(QObject* watched, QEvent* event) {
    // Recorded without consuming the event, so the field still handles its own loss of focus.
    if (event->type() == QEvent::FocusOut && watched == search_) model_->setSearchFocused(false);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys for widgets outside the panel, or while it is hidden, pass through untouched. This
    // matters because the filter is installed on the whole application.
    if (!widget || !isVisible() || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the panel's keys before any application shortcut sees them.
        if (commandKey(*key) || key->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut. That press then comes back through this filter and reaches
            // handleKeyPress.
            event->accept();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    return handleKeyPress(watched, key);
}

// Returning true swallows the key, and false lets the focused widget have it. For mapped keys the
// model's answer decides.
bool LibraryPanelView::handleKeyPress(QObject* watched, QKeyEvent* key) {
    if (const auto command = commandKey(*key)) return model_->handleKey(*command);
    if (key->key() == Qt::Key_Escape) {
        // Escape works on one layer at a time: the first press dismisses a visible alert, and the
        // next one goes to the model.
        if (alert_->isVisible()) {
            model_->dismissFailure();
            return true;
        }
        return model_->handleKey(LibraryKey::escape);
    }
    // Arrows and Return belong to the key map only in the search field; in a form they stay with
    // the form's widgets. The keypad flag is allowed so that the keypad's Enter works, while
    // Shift+Down, for example, is left to the field.
    if (watched != search_ || key->modifiers() & ~Qt::KeypadModifier) return false;
    switch (key->key()) {
        case Qt::Key_Down:
            return model_->handleKey(LibraryKey::down);
        case Qt::Key_Up:
            return model_->handleKey(LibraryKey::up);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return model_->handleKey(LibraryKey::enter);
        default:
            return false;
    }
}

void LibraryPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = palette().color(QPalette::Window);
    // The translucency goes into the background colour alone, so the child widgets painted over it
    // keep their full opacity.
    background.setAlphaF(backgroundOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, background);
}

}  // namespace Ombry
