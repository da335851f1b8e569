// The history filter bar and phrase editor.
#include "app/library/LibraryHistoryFilterBar.h"

#include <unicode/calendar.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "OmbryLibrary/library/LibraryView.h"
#include "app/library/LibrarySymbols.h"

namespace Ombry {

namespace {

using OmbryLibrary::HistoryFilter;

constexpr int spacing = 12;
constexpr int sidePadding = 16;
constexpr int bottomPadding = 8;
constexpr int iconSide = 16;

// An empty `seconds` stands for no minimum.
struct DurationChoice {
    const char* label;
    std::optional<double> seconds;
};
// The position in this table is also the index in the duration box: the constructor adds the
// entries in this order, the handler looks the seconds up by index and refresh() maps them back.
// An entry can be added here without touching that code.
const DurationChoice durationChoices[] = {
    {"Any duration", std::nullopt}, {"≥ 1 s", 1.0}, {"≥ 10 s", 10.0}, {"≥ 1 min", 60.0}};

// The pixmap has 32 by 32 real pixels at a ratio of 2, so the painter works in 16 by 16 units and
// the icon stays sharp on dense screens. The transparent fill is needed because a new pixmap's
// content is undefined.
QIcon drawnIcon(bool applied, const QPalette& palette) {
    QPixmap pixmap(iconSide * 2, iconSide * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QRectF box(0, 0, iconSide, iconSide);
    if (applied)
        LibrarySymbols::checkCircle(painter, box, palette.color(QPalette::Highlight), true);
    else
        LibrarySymbols::calendar(painter, box, palette.color(QPalette::PlaceholderText));
    return QIcon(pixmap);
}

}  // namespace

// The view holds the filter, and the controls only mirror it. A handler copies the current filter,
// changes one member and hands the whole back, so the other criteria survive; refresh() then
// brings the controls in line with the view. The phrase being typed is the exception: it stays in
// phraseForm_ until it is applied.
LibraryHistoryFilterBar::LibraryHistoryFilterBar(OmbryLibrary::LibraryView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("libraryFilterBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sidePadding, 0, sidePadding, bottomPadding);
    column->setSpacing(bottomPadding);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(spacing);

    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("libraryStatus"));
    status_->setAccessibleName(tr("Status"));
    status_->addItems({tr("All"), tr("Succeeded"), tr("Failed")});
    status_->setFixedWidth(statusWidth);
    // The index selects from HistoryFilter::allStatuses, so the three labels above must keep that
    // array's order. activated fires for the user's choice only; with currentIndexChanged,
    // refresh() would set the filter again.
    connect(status_, &QComboBox::activated, this, [this](int index) {
        auto filter = view_.filter();
        filter.status = HistoryFilter::allStatuses[index];
        view_.setFilter(filter);
    });
    bar->addWidget(status_);

    onlyHere_ = new QCheckBox(tr("This folder"), this);
    onlyHere_->setObjectName(QStringLiteral("libraryOnlyHere"));
    // clicked, unlike toggled, is not emitted by the setChecked in refresh(), which avoids a loop
    // through the view.
    connect(onlyHere_, &QCheckBox::clicked, this, [this](bool on) { view_.setOnlyHere(on); });
    bar->addWidget(onlyHere_);

    duration_ = new QComboBox(this);
    duration_->setAccessibleName(tr("Duration"));
    for (const auto& choice : durationChoices) duration_->addItem(tr(choice.label));
    connect(duration_, &QComboBox::activated, this, [this](int index) {
        auto filter = view_.filter();
        filter.minDuration = durationChoices[index].seconds;
        view_.setFilter(filter);
    });
    bar->addWidget(duration_);

    host_ = new QComboBox(this);
    host_->setObjectName(QStringLiteral("libraryHost"));
    host_->setAccessibleName(tr("Host"));
    // Entry 0 is "All hosts", put there by refresh(), and clears the criterion. Testing the index
    // rather than the text keeps a translated label from being taken for a host name.
    connect(host_, &QComboBox::activated, this, [this](int index) {
        auto filter = view_.filter();
        if (index == 0)
            filter.host.reset();
        else
            filter.host = host_->itemText(index).toStdString();
        view_.setFilter(filter);
    });
    bar->addWidget(host_);
    bar->addStretch(1);

    phraseButton_ = new QToolButton(this);
    phraseButton_->setObjectName(QStringLiteral("libraryPhraseButton"));
    phraseButton_->setAutoRaise(true);
    phraseButton_->setToolTip(tr("Filter history by date and status"));
    phraseButton_->setAccessibleName(tr("Filter history by date and status"));
    connect(phraseButton_, &QToolButton::clicked, this, [this] { view_.togglePhraseEditor(); });
    bar->addWidget(phraseButton_);
    column->addLayout(bar);

    phraseRow_ = new QWidget(this);
    auto* phraseColumn = new QVBoxLayout(phraseRow_);
    phraseColumn->setContentsMargins(0, 0, 0, 0);
    auto* phraseLine = new QHBoxLayout;
    phrase_ = new QLineEdit(phraseRow_);
    phrase_->setObjectName(QStringLiteral("libraryPhrase"));
    phrase_->setPlaceholderText(tr("failed commands yesterday"));
    phrase_->setAccessibleName(tr("History filter phrase"));
    // Each keystroke updates the draft and then the whole bar, so that "Apply Filter" and the hint
    // under the field follow the text.
    connect(phrase_, &QLineEdit::textEdited, this, [this](const QString& text) {
        phraseForm_.setPhrase(text.toStdString());
        refresh();
    });
    connect(phrase_, &QLineEdit::returnPressed, this, &LibraryHistoryFilterBar::applyPhrase);
    phraseLine->addWidget(phrase_, 1);
    clearPhrase_ = new QPushButton(tr("Clear History Phrase Filter"), phraseRow_);
    // An empty plan removes the phrase filter that is in force.
    connect(clearPhrase_, &QPushButton::clicked, this, [this] { view_.applyPhrase(std::nullopt); });
    phraseLine->addWidget(clearPhrase_);
    auto* cancel = new QPushButton(tr("Cancel"), phraseRow_);
    connect(cancel, &QPushButton::clicked, this, [this] { view_.cancelPhrase(); });
    phraseLine->addWidget(cancel);
    applyButton_ = new QPushButton(tr("Apply Filter"), phraseRow_);
    connect(applyButton_, &QPushButton::clicked, this, &LibraryHistoryFilterBar::applyPhrase);
    phraseLine->addWidget(applyButton_);
    phraseColumn->addLayout(phraseLine);
    invalid_ = new QLabel(
        tr("Use today, yesterday, this week, or last week. You can put succeeded or failed "
           "first."),
        phraseRow_);
    invalid_->setObjectName(QStringLiteral("libraryPhraseInvalid"));
    invalid_->setForegroundRole(QPalette::PlaceholderText);
    phraseColumn->addWidget(invalid_);
    column->addWidget(phraseRow_);
    // Touches nearly every widget made above, so it has to come last.
    refresh();
}

// Reached from Return as well as from the button, hence the check of its own: Return works even
// while the button is disabled. A phrase that yields a plan goes to the view; one that does not
// leaves the filter as it was.
void LibraryHistoryFilterBar::applyPhrase() {
    if (!phraseForm_.canApply()) return;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar has the process's default time zone and locale, which determine where a day and
    // a week begin. The caller owns what createInstance returns. Without a calendar no range can
    // be worked out, so the phrase is left unapplied.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status)) return;
    // Milliseconds become seconds with their fraction, 1,500 giving 1.5, before the conversion to
    // the time scale of history entries.
    const double now = OmbryLibrary::HistoryEntry::fromUnix(
        static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    if (auto plan = phraseForm_.submit(*calendar, now)) {
        view_.applyPhrase(std::move(plan));
        return;
    }
    // No plan came out of the phrase: shows the form's new state, including the hint if it now
    // counts the phrase as invalid.
    refresh();
}

// Copies the view's state into the controls. It can run at any time because none of the setters
// below emits a signal that is connected here, so nothing flows back to the view.
void LibraryHistoryFilterBar::refresh() {
    const auto& filter = view_.filter();
    for (std::size_t i = 0; i < std::size(HistoryFilter::allStatuses); ++i)
        if (HistoryFilter::allStatuses[i] == filter.status) status_->setCurrentIndex(int(i));
    onlyHere_->setChecked(view_.onlyHere());
    onlyHere_->setEnabled(view_.canFilterFolder());
    // The directory is dereferenced only when there is one; otherwise the tooltip says why the box
    // is of no use.
    onlyHere_->setToolTip(
        view_.context().currentDirectory
            ? tr("Only commands run in %1 and below")
                  .arg(QString::fromStdString(OmbryLibrary::LibraryHistoryRow::abbreviatedPath(
                      *view_.context().currentDirectory, QDir::homePath().toStdString())))
            : tr("Not available for remote panes"));
    // Comparing doubles exactly works because the filter's minimum was taken from this same table:
    // 10.0 selects index 2. Two empty optionals are equal too, which selects "Any duration".
    for (std::size_t i = 0; i < std::size(durationChoices); ++i)
        if (durationChoices[i].seconds == filter.minDuration) duration_->setCurrentIndex(int(i));
    const auto hosts = view_.hostChoices();
    // The list is rebuilt each time because the hosts can change. The first item added to an empty
    // box becomes current, so "All hosts" is selected unless a host below matches.
    host_->clear();
    host_->addItem(tr("All hosts"));
    for (const auto& host : hosts) {
        host_->addItem(QString::fromStdString(host));
        // An empty filter.host equals no string. The entry just added is the last one, hence
        // count() - 1.
        if (filter.host == host) host_->setCurrentIndex(host_->count() - 1);
    }
    // With no hosts to choose from, the box would offer nothing but "All hosts".
    host_->setVisible(!hosts.empty());
    const bool applied = view_.historyPhrasePlan().has_value();
    // Drawn anew at each refresh, so it takes the palette's current colours as well as the applied
    // state.
    phraseButton_->setIcon(drawnIcon(applied, palette()));
    phraseButton_->setAccessibleDescription(applied ? tr("History phrase filter applied")
                                                    : QString());
    phraseRow_->setVisible(view_.showsHistoryPhrase());
    // Clearing is offered only while a phrase filter is in force, and it is seen only when the
    // phrase row itself is shown.
    clearPhrase_->setVisible(applied);
    applyButton_->setEnabled(phraseForm_.canApply());
    invalid_->setVisible(phraseForm_.invalidPhrase());
}

// Has an effect at once only while the phrase row is visible, so the editor should be shown first.
void LibraryHistoryFilterBar::focusPhrase() {
    phrase_->setFocus();
}

}  // namespace Ombry
