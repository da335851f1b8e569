// The layout overview's opening and closing, its cards in tab order, the search, the grid, and
// the actions on the selected tab: go, arrange, move a pane, reorder, open a saved layout.
#include "app/overview/LayoutOverviewView.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/LayoutGlass.h"
#include "app/menu/MainMenu.h"
#include "app/overview/OverviewGrid.h"
#include "app/overview/OverviewPaneInfo.h"
#include "app/overview/OverviewTabCard.h"
#include "app/pane/PaneView.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/WindowLayoutActions.h"

using TermMux::SplitDirection;

namespace Ombry {
namespace {

// Uses the size hint, not the current geometry, so a panel is laid out at the size its contents
// ask for now, for instance after the help text changes.
OverviewGrid::Size sizeOf(QWidget* widget) {
    const QSize hint = widget->sizeHint();
    return {double(hint.width()), double(hint.height())};
}

// The layout code works in doubles; toRect rounds each frame to whole widget coordinates.
QRect rectOf(const OmbryLibrary::LayoutRect& r) {
    return QRectF(r.x, r.y, r.width, r.height).toRect();
}

// Adds an s for every count but one: 1 gives "1 pane", 0 gives "0 panes". It fits only words whose
// plural is formed that way.
QString plural(qsizetype count, const char* word) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// The overview is found as a direct child of the tab content, with no separate record of it. That
// is why go() detaches it at once: from then on this returns null, though the object itself is
// deleted later.
LayoutOverviewView* LayoutOverviewView::shown(TerminalWindow& window) {
    TabContentView* tab = window.content();
    return tab ? tab->findChild<LayoutOverviewView*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void LayoutOverviewView::toggle(TerminalWindow& window, const TerminalWindowPanes& windows) {
    TabContentView* tab = window.content();
    if (!tab) return;
    if (LayoutOverviewView* open = shown(window)) {
        open->go(nullptr, nullptr);
        return;
    }
    if (tab->isArranging)
        if (ArrangeModeView* arranging = ArrangeModeView::of(*tab)) arranging->finish(true);
    auto* overview = new LayoutOverviewView(&window, windows);
    overview->raise();
    overview->show();
    overview->activate();
    overview->announce(QStringLiteral("Layout overview. ") +
                       QString::number(windows.terminalWindows().size()) +
                       QStringLiteral(" tabs. Type to search."));
}

// The host and its content must not be null: both are used while the members are initialised, and
// toggle() checks the content first. The accessibility settings and prompts are kept as members,
// so they stay usable if the host window goes away.
LayoutOverviewView::LayoutOverviewView(TerminalWindow* host, const TerminalWindowPanes& windows)
    : QWidget(host->content()),
      host_(host),
      windows_(windows),
      accessibility_(host->displayAccessibility()),
      prompts_(host->layoutPrompts),
      search_(new QLineEdit),
      help_(new QLabel) {
    setObjectName(QStringLiteral("LayoutOverviewView"));

    search_->setPlaceholderText(QString::fromUtf8(placeholder));
    search_->setAccessibleName(QStringLiteral("Search tabs and panes"));
    search_->setFixedWidth(searchWidth);
    search_->installEventFilter(this);
    searchGlass_ = glassPanel(this, 18, search_, {12, 8, 12, 8});

    QFont font = help_->font();
    font.setPointSizeF(11);
    help_->setFont(font);
    help_->setStyleSheet(QStringLiteral("color: rgba(235, 235, 245, 153);"));
    helpGlass_ = glassPanel(this, 14, help_, {14, 6, 14, 6});

    // The search glass, help glass and saved list have to be made before this point's successors
    // run: reloadCards() and updateHelp() both end in layoutContents(), which measures and places
    // all three.
    savedList_ = makeSavedList();
    reloadCards();
    updateHelp();
    connect(search_, &QLineEdit::textChanged, this, [this] { applySearch(); });
    setGeometry(parentWidget()->rect());
    parentWidget()->installEventFilter(this);
}

TerminalWindow* LayoutOverviewView::host() const {
    return host_;
}

PaneView* LayoutOverviewView::moving() const {
    return moving_;
}

// A drag still running here means the overview is destroyed without go(), for example along with
// its parent tab. The override cursor belongs to the whole application, so it would otherwise
// outlast the overview.
LayoutOverviewView::~LayoutOverviewView() {
    if (dragHook_) QGuiApplication::restoreOverrideCursor();
}

void LayoutOverviewView::announce(const QString& sentence) {
    announceForAccessibility(sentence, this);
}

void LayoutOverviewView::activate() {
    search_->setFocus(Qt::OtherFocusReason);
    refreshThumbnails();
    // With reduced motion the thumbnails are taken once and timer_ stays null, which go() can
    // delete without a check.
    if (accessibility_.reduceMotion) return;
    timer_ = new QTimer(this);
    timer_->setInterval(thumbnailIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { refreshThumbnails(); });
    timer_->start();
}

void LayoutOverviewView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.03f, 0.03f, 0.03f, 0.96f));
}

void LayoutOverviewView::resizeEvent(QResizeEvent*) {
    layoutContents();
}

void LayoutOverviewView::reloadCards() {
    // Old cards are hidden at once because they remain children until the event loop deletes them.
    // Deferring the deletion also lets a card whose own callback led to this reload return from
    // it.
    for (OverviewTabCard* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    // Tabs grouped by window, groups in the order of their frontmost window, each tab once.
    std::vector<TerminalWindow*> listed;
    // Example: the windows come as A2, B1, A1, where A's tabs are A1 and A2. A2 adds A1 and A2 in
    // tab order, B1 adds itself, and A1 is skipped as already listed.
    for (TerminalWindow* front : windows_.terminalWindows()) {
        if (std::find(listed.begin(), listed.end(), front) != listed.end()) continue;
        for (TabbedWindow* tab : front->tabbedWindows())
            if (auto* window = qobject_cast<TerminalWindow*>(tab);
                window && std::find(listed.begin(), listed.end(), window) == listed.end())
                listed.push_back(window);
    }
    // The callbacks hold a guarded pointer, so one that runs after the overview is gone does
    // nothing.
    QPointer<LayoutOverviewView> weak(this);
    for (TerminalWindow* window : listed) {
        auto* card = new OverviewTabCard(window, this);
        card->onClick = [weak](OverviewTabCard& clicked, PaneView* pane, int clickCount) {
            if (weak) weak->cardClicked(clicked, pane, clickCount);
        };
        card->onDragPane = [weak](OverviewTabCard& from, PaneView* pane, QPointF) {
            if (weak) weak->dragPane(from, pane);
        };
        card->show();
        cards_.push_back(card);
    }
    // Each reload selects the host's card again; a caller that wants another card selected has to
    // set it afterwards, as moveSelectedTab() does. Without a host card the old index is kept,
    // within the new range.
    const auto hosted = std::find_if(cards_.begin(), cards_.end(), [&](OverviewTabCard* card) {
        return host_ && card->tabWindow() == host_;
    });
    if (hosted != cards_.end()) selected_ = int(hosted - cards_.begin());
    // The inner max keeps the upper bound from being -1 when there are no cards, since std::clamp
    // needs low <= high. The index is then 0, which the range checks in the selection methods
    // reject.
    selected_ = std::clamp(selected_, 0, std::max(0, int(cards_.size()) - 1));
    // New cards carry no search state, so the current query is applied to them; this also marks
    // the selection and places the cards.
    applySearch();
    raise();
}

// Works out from the query which panes match on each card, then repairs the selection and lays out
// the grid again. A card's matching is nullopt when nothing is being filtered, which differs from
// an empty set, where no pane matches.
void LayoutOverviewView::applySearch() {
    const OverviewSearch search(search_->text());
    const bool filtering = !search_->text().isEmpty();
    int total = 0;
    for (OverviewTabCard* card : cards_) {
        std::set<PaneView*> kept;
        std::vector<PaneView*> keptInOrder;
        for (PaneView* pane : card->tabPanes())
            if (search.isEmpty() || search.matches(OverviewPaneInfo::of(pane))) {
                kept.insert(pane);
                keptInOrder.push_back(pane);
            }
        card->matching = filtering ? std::optional(kept) : std::nullopt;
        // Only a query hides a card: with an empty search field even a tab with no panes left
        // stays in the grid.
        card->setHidden(filtering && kept.empty());
        total += int(kept.size());
        // Without a query no pane is chosen, so go() falls back to the tab's focused one. With a
        // query a choice that still matches is kept; otherwise the first match in the card's pane
        // order takes its place.
        if (!filtering)
            card->selectedPane = nullptr;
        else if (!card->selectedPane || !kept.contains(card->selectedPane))
            card->selectedPane = keptInOrder.empty() ? nullptr : keptInOrder.front();
        card->restyleCells();
    }
    const auto visible = visibleCards();
    const bool validSelection = selected_ >= 0 && selected_ < int(cards_.size());
    // The selection moves only when its card was filtered out or its index is invalid, and then to
    // the first visible card. If nothing matches it stays, so clearing the query brings the same
    // card back.
    if ((!validSelection || cards_[std::size_t(selected_)]->isHidden()) && !visible.empty())
        selected_ = int(std::find(cards_.begin(), cards_.end(), visible.front()) - cards_.begin());
    updateSelectedStates();
    layoutContents();
    if (filtering)
        announce(plural(total, "pane") + QStringLiteral(" in ") +
                 plural(qsizetype(visible.size()), "tab"));
}

// Tests isHidden(), not isVisible(): the constructor lays out the cards before the overview itself
// is shown, when isVisible() would be false for all of them.
std::vector<OverviewTabCard*> LayoutOverviewView::visibleCards() const {
    std::vector<OverviewTabCard*> out;
    for (OverviewTabCard* card : cards_)
        if (!card->isHidden()) out.push_back(card);
    return out;
}

void LayoutOverviewView::updateSelectedStates() {
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        cards_[i]->isSelected = int(i) == selected_;
        cards_[i]->update();
    }
}

void LayoutOverviewView::layoutContents() {
    const std::optional<OverviewGrid::Size> listSize =
        savedList_ ? std::optional(sizeOf(savedList_)) : std::nullopt;
    const auto panels = OverviewGrid::panels({double(width()), double(height())},
                                             sizeOf(searchGlass_), sizeOf(helpGlass_), listSize);
    searchGlass_->setGeometry(rectOf(panels.search));
    helpGlass_->setGeometry(rectOf(panels.help));
    if (savedList_ && panels.savedList) savedList_->setGeometry(rectOf(*panels.savedList));
    const auto visible = visibleCards();
    const auto grid = OverviewGrid::cards(panels.area, int(visible.size()));
    // Without a grid the cards keep their geometry and gridColumns_ its last value.
    if (!grid) return;
    for (std::size_t i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(rectOf(grid->frames[i]));
    gridColumns_ = grid->columns;
}

// Counts the offset over the visible cards and stops at the ends. If cards 0, 2 and 5 are visible
// and 2 is selected, +1 selects 5, and so does +3. As the current card is visible, the list is
// never empty and the lookup succeeds.
void LayoutOverviewView::moveSelection(int offset) {
    if (selected_ < 0 || selected_ >= int(cards_.size())) return;
    OverviewTabCard* current = cards_[std::size_t(selected_)];
    if (current->isHidden()) return;
    const auto visible = visibleCards();
    const int at = int(std::find(visible.begin(), visible.end(), current) - visible.begin());
    const int target = std::clamp(at + offset, 0, int(visible.size()) - 1);
    OverviewTabCard* chosen = visible[std::size_t(target)];
    selected_ = int(std::find(cards_.begin(), cards_.end(), chosen) - cards_.begin());
    updateSelectedStates();
    announce(chosen->accessibilityLabel());
}

// Detaches the overview before activating the target, and deletes it only later, so callers such
// as openSaved() can still use its members after this returns.
void LayoutOverviewView::go(TerminalWindow* window, PaneView* pane) {
    if (dragHook_) endDrag(false, {});
    delete timer_;
    timer_ = nullptr;
    // Guarded pointers, because closing and activating windows may destroy the window or pane
    // before it is used below.
    QPointer<TerminalWindow> target = window ? window : host_.data();
    QPointer<PaneView> focusing = pane;
    hide();
    // Has to come before setParent(nullptr), after which parentWidget() is null and the filter
    // could not be removed from the tab.
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    setParent(nullptr);
    deleteLater();
    if (!target) return;
    target->makeKeyAndOrderFront();
    TabContentView* tab = target->content();
    if (!tab) return;
    // A pane that has since left this tab is not focused; the tab's own focused pane is used
    // instead.
    tab->focus(focusing && tab->contains(focusing) ? focusing.data() : tab->focused(), true);
    announceForAccessibility(target->title() + QLatin1Char('.'), tab);
}

void LayoutOverviewView::confirm() {
    if (selected_ < 0 || selected_ >= int(cards_.size())) return;
    OverviewTabCard* card = cards_[std::size_t(selected_)];
    if (moving_) {
        // The move mode ends before the move is tried, so a refused move also returns to the
        // normal help. If the pane was destroyed meanwhile, moving_ is already null and Return
        // goes to the tab instead.
        QPointer<PaneView> pane = moving_;
        moving_ = nullptr;
        updateHelp();
        movePane(pane, *card);
        return;
    }
    go(card->tabWindow(), card->selectedPane);
}

void LayoutOverviewView::movePane(PaneView* pane, OverviewTabCard& target) {
    TerminalWindow* window = target.tabWindow();
    TabContentView* tab = window ? window->content() : nullptr;
    // Panes are direct children of their tab content, so the parent tells whether the pane is
    // already there. A pane or tab that has gone beeps as well.
    if (!pane || !tab || pane->parentWidget() == tab) {
        prompts_.beep();
        return;
    }
    QPointer<LayoutOverviewView> alive(this);
    window->makeKeyAndOrderFront();
    LayoutCommands::movePaneToTab(pane, tab, nullptr, SplitDirection::right);
    // The pane's old window closes when it was its last pane; this overview may have gone.
    if (alive) reloadCards();
}

void LayoutOverviewView::arrangeSelected() {
    if (selected_ < 0 || selected_ >= int(cards_.size())) return;
    OverviewTabCard* card = cards_[std::size_t(selected_)];
    // The window is taken from the card before go() closes the overview, and checked again
    // afterwards because it may have closed.
    QPointer<TerminalWindow> window = card->tabWindow();
    go(window, card->selectedPane);
    if (window && window->content()) ArrangeModeView::toggle(*window->content(), window->displayAccessibility());
}

// Only records the pane; confirm() does the moving. The pane chosen by the search comes first,
// then the tab's focused one.
void LayoutOverviewView::beginMove() {
    if (selected_ < 0 || selected_ >= int(cards_.size())) return;
    OverviewTabCard* card = cards_[std::size_t(selected_)];
    PaneView* pane = card->selectedPane;
    if (!pane && card->tabWindow() && card->tabWindow()->content())
        pane = card->tabWindow()->content()->focused();
    if (!pane) return;
    moving_ = pane;
    updateHelp();
    announce(QStringLiteral("Moving ") + pane->displayName() +
             QStringLiteral(". Arrows choose a tab, Return moves it there, Escape cancels."));
}

void LayoutOverviewView::updateHelp() {
    help_->setText(moving_ ? QStringLiteral("Moving ") + moving_->displayName() +
                                 QStringLiteral(": arrows choose a tab \u00B7 \u21A9 move here "
                                                "\u00B7 Esc cancel")
                           : QString::fromUtf8(normalHelp));
    // The two help texts differ in length, so the help panel has to be measured and placed again.
    layoutContents();
}

// Example: with tabs A, B, C and B selected, -1 gives target 0, so B goes below A and is announced
// as position 1 of 3; +1 puts it above C, at position 3. Moving past either end beeps and does not
// wrap.
void LayoutOverviewView::moveSelectedTab(int offset) {
    if (selected_ < 0 || selected_ >= int(cards_.size())) return prompts_.beep();
    TerminalWindow* window = cards_[std::size_t(selected_)]->tabWindow();
    const auto group = window ? window->tabbedWindows() : QList<TabbedWindow*>{};
    if (group.size() < 2) return prompts_.beep();
    const int target = int(group.indexOf(static_cast<TabbedWindow*>(window))) + offset;
    if (target < 0 || target >= group.size()) return prompts_.beep();
    group[target]->addTabbedWindow(
        window, offset < 0 ? TabbedWindow::Order::below : TabbedWindow::Order::above);
    reloadCards();
    // The reload made new cards and selected the host's, so the moved tab is found again by its
    // window.
    const auto moved = std::find_if(cards_.begin(), cards_.end(), [&](OverviewTabCard* card) {
        return card->tabWindow() == window;
    });
    if (moved != cards_.end()) selected_ = int(moved - cards_.begin());
    updateSelectedStates();
    announce(QStringLiteral("Tab moved to position ") + QString::number(target + 1) +
             QStringLiteral(" of ") + QString::number(group.size()) + QLatin1Char('.'));
}

QFrame* LayoutOverviewView::makeSavedList() {
    const auto entries =
        OmbryLibrary::LayoutLibrary(WindowLayoutActions::layoutsFolder()).load().entries;
    // With no saved layouts there is no panel, and savedList_ stays null; layoutContents() and
    // accessibilityChildren() allow for that.
    if (entries.empty()) return nullptr;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* heading = new QLabel(QStringLiteral("Saved Layouts"));
    QFont font = heading->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color: white;"));
    stack->addWidget(heading, 0, Qt::AlignLeft);
    // The list stops at maximumSavedLayouts: of 15 layouts the first 12 get buttons. Each button
    // passes its index among the loaded entries to openSaved().
    for (std::size_t i = 0; i < entries.size() && i < maximumSavedLayouts; ++i) {
        const auto& spec = entries[i].spec;
        QString title = QString::fromStdString(spec.name);
        if (spec.shortcut)
            title += QStringLiteral("  ") +
                     MainMenu::shortcutLabelOf("openSavedLayout:", *spec.shortcut);
        auto* button = new QPushButton(title);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; color: white; padding: 2px 6px;"));
        button->setProperty("tag", int(i));
        connect(button, &QPushButton::clicked, this, [this, i] { openSaved(int(i)); });
        stack->addWidget(button, 0, Qt::AlignLeft);
        savedButtons_.push_back(button);
    }
    return glassPanel(this, 14, content, {12, 12, 12, 12});
}

// Reads the library again and checks the tag against what it holds now. A tag out of range still
// closes the overview, but opens nothing.
void LayoutOverviewView::openSaved(int tag) {
    const auto entries =
        OmbryLibrary::LayoutLibrary(WindowLayoutActions::layoutsFolder()).load().entries;
    QPointer<TerminalWindow> origin = host_;
    go(nullptr, nullptr);
    if (tag < 0 || std::size_t(tag) >= entries.size()) return;
    SavedLayouts::open(entries[std::size_t(tag)].spec, origin.data(), std::nullopt, nullptr,
                       prompts_);
}

void LayoutOverviewView::refreshThumbnails() {
    // Cards hidden by the search are skipped, which spares drawing thumbnails nobody sees.
    for (OverviewTabCard* card : visibleCards()) card->refreshThumbnails();
}

std::vector<QWidget*> LayoutOverviewView::accessibilityChildren() const {
    std::vector<QWidget*> out{searchGlass_};
    for (OverviewTabCard* card : visibleCards()) out.push_back(card);
    if (savedList_) out.push_back(savedList_);
    out.push_back(helpGlass_);
    return out;
}

}  // namespace Ombry
