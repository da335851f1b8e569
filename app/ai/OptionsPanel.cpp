// The options panel's window, registry, filter, keys and insertion.
#include "app/ai/OptionsPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "OmbryLibrary/ai/CommandExplainer.h"
#include "app/ai/AssistantBox.h"
#include "app/ai/OptionsTableModel.h"

namespace Ombry {
namespace {

using OmbryLibrary::CommandExplainer;

// Texts are looked up in the "OptionsPanel" context; one without a translation comes back as
// written.
QString optionsText(const char* text) {
    return QCoreApplication::translate("OptionsPanel", text);
}

// Qt reports the main Return key and the keypad's Enter as different keys; both count here.
bool isReturn(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

QPalette darkPalette() {
    QPalette palette;
    const QColor window(36, 36, 40);
    const QColor base(28, 28, 32);
    const QColor text(236, 236, 236);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 58, 62));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(130, 130, 136));
    palette.setColor(QPalette::Highlight, QColor(10, 96, 200));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

}  // namespace

// Clearing registry_ before each delete makes the panel's own unregister() return at once;
// otherwise it would reach back into this registry while it is being destroyed. The map is moved
// out first, so panels_ is already empty during the loop.
OptionsPanels::~OptionsPanels() {
    // Deleted from here: a panel leaves no registry that is going.
    auto panels = std::move(panels_);
    panels_.clear();
    for (auto& [command, panel] : panels)
        if (panel) {
            panel->registry_ = nullptr;
            delete panel.data();
        }
}

// Null means either that the command was never registered or that its entry no longer points to a
// panel; open() then builds a new one in both cases.
OptionsPanel* OptionsPanels::find(const std::string& command) const {
    const auto found = panels_.find(command);
    return found == panels_.end() ? nullptr : found->second.data();
}

OptionsPanel* OptionsPanels::open(const std::string& command, const OmbryLibrary::ManPage& page,
                                  OmbryLibrary::ManPageSource& pages, const std::string& line,
                                  std::optional<Operation> insert,
                                  std::optional<Operation> replace) {
    // One panel per command: an open one is only brought forward. The page, line and operations of
    // this call are then ignored, and the panel keeps those it was built with.
    if (auto* open = find(command)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* panel =
        new OptionsPanel(command, page, line, std::move(insert), std::move(replace), model_, pages);
    // The key must equal the panel's command_, since unregister() looks the entry up by it.
    panels_[command] = panel;
    panel->registry_ = this;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // move() places the window's frame, not its content, so the centring is done on the frame
        // rectangle.
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

// The page's flags are gathered over all entries first, because each token of the line is
// interpreted against that whole set.
OptionsPanel::UsedOptions OptionsPanel::usedOptions(const OmbryLibrary::ManPage& page,
                                                    const std::string& line) {
    std::set<std::string, std::less<>> known;
    for (const auto& entry : page.entries()) known.insert(entry.flags.begin(), entry.flags.end());
    UsedOptions used;
    for (const auto& token : CommandExplainer::tokenize(line))
        for (auto& name : CommandExplainer::flags(token.text, known)) used.insert(std::move(name));
    return used;
}

// The count is that of the whole page and does not follow the filter: "ls" with 42 entries gives
// "ls — 42 options" even when three rows are shown.
QString OptionsPanel::titleFor(const std::string& command, std::size_t entries) {
    return optionsText("%1 \u2014 %2 options")
        .arg(QString::fromStdString(command))
        .arg(static_cast<qulonglong>(entries));
}

// Members are initialized in the order of their declaration, not of this list: page_ and line_
// must be declared before used_ and filter_, which read them.
OptionsPanel::OptionsPanel(std::string command, OmbryLibrary::ManPage page, std::string line,
                           std::optional<Operation> insert, std::optional<Operation> replace,
                           AssistantBox::Model model, OmbryLibrary::ManPageSource& pages)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      command_(std::move(command)),
      page_(std::move(page)),
      line_(std::move(line)),
      used_(usedOptions(page_, line_)),
      insert_(std::move(insert)),
      replace_(std::move(replace)),
      filter_(page_.entries()) {
    setObjectName(QStringLiteral("OptionsPanel"));
    // Closing destroys the panel, while hide() keeps it; pointers to it must not outlive a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setPalette(darkPalette());
    setAutoFillBackground(true);
    setWindowTitle(titleFor(command_, page_.entries().size()));
    resize(width, height);
    setMinimumSize(minimumWidth, minimumHeight);
    const QString name = QString::fromStdString(command_);

    assistant_ = new AssistantBox(std::move(model), pages, this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(optionsText("Filter options"));
    search_->setClearButtonEnabled(true);
    // The panel sees the field's keys before the field does; eventFilter() decides which ones go
    // on.
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &OptionsPanel::filter);

    // Model and filter are built from the same entry list, so the indices from matching() name the
    // same entries in the model.
    model_ = new OptionsTableModel(page_.entries(), used_, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setWordWrap(true);
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setMinimumSectionSize(flagColumnMinimumWidth);
    table_->horizontalHeader()->setSectionResizeMode(OptionsTableModel::flagColumn,
                                                     QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(OptionsTableModel::flagColumn, flagColumnWidth);
    table_->setAccessibleName(optionsText("Options of %1").arg(name));
    table_->installEventFilter(this);
    connect(table_, &QTableView::doubleClicked, this, [this] { insertSelected(); });

    // Without an insert operation the hint names only the source, as double-click and Return then
    // do nothing.
    hint_ = new QLabel(insert_ ? optionsText("From man %1. Double-click or \u21a9 inserts the "
                                           "option at the prompt; nothing runs.")
                                     .arg(name)
                               : optionsText("From man %1.").arg(name),
                       this);
    QFont hintFont = QApplication::font();
    hintFont.setPointSize(11);
    hint_->setFont(hintFont);
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(168, 168, 172));
    hint_->setPalette(hintPalette);

    assistant_->configure(command_, page_, line_, replace_);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->addWidget(assistant_);
    stack->addWidget(search_);
    stack->addWidget(table_, 1);
    stack->addWidget(hint_);

    // Focus on opening: the assistant's input while it is active, else the filter. The input is
    // made after the filter, so the focus chain alone would pick the filter.
    QWidget* initialFocus = assistant_->isActive() ? static_cast<QWidget*>(assistant_->field())
                                                   : static_cast<QWidget*>(search_);
    // As focus proxy, the chosen input also receives the focus whenever the panel itself is given
    // it.
    setFocusProxy(initialFocus);
    initialFocus->setFocus(Qt::OtherFocusReason);
    table_->resizeRowsToContents();

    // A floating panel of the application: it goes while another application is in front.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive && isVisible()) {
                    // The flag records that this handler did the hiding, so a panel hidden for
                    // another reason is not brought back on activation.
                    hiddenWhileInactive_ = true;
                    hide();
                } else if (state == Qt::ApplicationActive && hiddenWhileInactive_) {
                    hiddenWhileInactive_ = false;
                    show();
                }
            });
}

OptionsPanel::~OptionsPanel() {
    unregister();
}

// Runs on closing and again on destruction; the null registry_ makes the second call do nothing.
// The entry is erased only when it is empty or still this panel's, so a newer panel under the same
// command keeps its place.
void OptionsPanel::unregister() {
    if (!registry_) return;
    auto& panels = registry_->panels_;
    if (auto found = panels.find(command_);
        found != panels.end() && (!found->second || found->second == this))
        panels.erase(found);
    registry_ = nullptr;
}

void OptionsPanel::filter() {
    // Heights belong to row positions, not entries, so they are measured again once other entries
    // have moved into the rows.
    model_->show(filter_.matching(search_->text()));
    table_->resizeRowsToContents();
}

// The selected row counts within the filtered list, so the entry comes from shownEntry(), not from
// page_. Only the entry's first flag is passed on: flags {"-a", "--all"} insert "-a". No selection
// gives row -1 and nothing happens, as with an entry without flags.
void OptionsPanel::insertSelected() {
    if (!insert_ || !*insert_) return;
    const auto rows = table_->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.front().row();
    if (row < 0 || row >= model_->rowCount()) return;
    const auto& entry = model_->shownEntry(row);
    if (entry.flags.empty()) return;
    (*insert_)(entry.flags.front());
}

// An existing selection is kept, so Return in the filter field takes the first match only when no
// row was picked.
void OptionsPanel::selectFirstRowIfNone() {
    if (table_->selectionModel()->hasSelection() || model_->rowCount() == 0) return;
    table_->selectRow(0);
}

bool OptionsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    // The cast is valid only because other event types have already left above.
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (watched == search_) {
        if (key.key() == Qt::Key_Down) {
            // Down leads from the field into the list with a row already selected, so Return works
            // there at once. Returning true keeps the key from the field.
            table_->setFocus(Qt::OtherFocusReason);
            selectFirstRowIfNone();
            return true;
        }
        if (isReturn(key)) {
            // With no match nothing gets selected, and insertSelected() then returns without
            // inserting.
            selectFirstRowIfNone();
            insertSelected();
            return true;
        }
    } else if (watched == table_ && isReturn(key)) {
        insertSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The constructor's resize() acts on a hidden widget, for which Qt holds the event back until the
// panel is shown; table_ exists by then.
void OptionsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapped descriptions take another height at another width.
    table_->resizeRowsToContents();
}

// Deletion on close happens later, from the event loop. Leaving the registry now makes an open()
// in between build a fresh panel instead of raising the one about to go.
void OptionsPanel::closeEvent(QCloseEvent* event) {
    unregister();
    QWidget::closeEvent(event);
}

}  // namespace Ombry
