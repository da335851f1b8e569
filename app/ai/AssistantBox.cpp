// The assistant box's configuration, requests, answer rows and buttons.
#include "app/ai/AssistantBox.h"

#include <unicode/locid.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "ai-core/base/UnicodeText.h"
#include "platform/async/Clock.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace Ombry {
namespace {

using OmbryLibrary::CommandAssistant;
using OmbryLibrary::ManPageSource;

// The second code point asks for the text form of the sign instead of the colour emoji, so it
// takes the label's colour.
const QString warningSign = QStringLiteral("\u26a0\ufe0e ");

QString box(const char* text) {
    return QCoreApplication::translate("AssistantBox", text);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QFont textFont(int points, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

const QColor secondaryColor(168, 168, 172);
const QColor tertiaryColor(120, 120, 126);
const QColor warningColor(255, 159, 10);

// Changes only WindowText, the role a QLabel draws its text in, and keeps the rest of the widget's
// palette.
void colour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

// Asks the model off the main thread and hands the result to the box on the main thread. While
// the request this one superseded is still ending its model call, the model answers "busy": the
// request is then asked again after a pause, a bounded number of times.
OmbryAsync::Awaitable<void> request(
    AssistantBox::Model model, QPointer<AssistantBox> target, std::uint64_t number,
    std::string text, std::string command, std::string line, OmbryLibrary::ManPage page,
    std::function<void(QPointer<AssistantBox>, std::uint64_t, AssistantBox::Result)> deliver) {
    // The arguments are taken by value and live in the coroutine's frame, so they stay valid
    // across suspensions after ask() has returned.
    std::optional<AssistantBox::Result> result;
    for (int attempt = 1;; ++attempt) {
        try {
            // The arguments are not moved, because a busy answer means asking again with the same
            // values.
            auto asking = model.suggest(text, command, line, page);
            result = co_await std::move(asking);
        } catch (const OmbryAsync::CancellationError&) {
            co_return;  // superseded: the box has moved on
        }
        // Only "busy" leads to another round; a proposal or any other error leaves the loop at
        // once. If the last permitted attempt is busy too, that error is delivered. With a limit
        // of 3, say, there are at most three calls and two pauses.
        const auto* failure = std::get_if<VarekAICore::AIError>(&*result);
        if (!failure || !(failure->kind() == VarekAICore::AIErrorKind::busy) ||
            attempt >= AssistantBox::busyAttempts)
            break;
        // Cancelling during the pause also ends the request silently, without a further model
        // call.
        try {
            auto pause = OmbryAsync::continuousClock().sleepFor(AssistantBox::busyPause);
            co_await std::move(pause);
        } catch (const OmbryAsync::CancellationError&) {
            co_return;
        }
    }
    // The target is only passed on here; whether the box still exists is tested on the main
    // thread, where widgets are deleted.
    deliver(std::move(target), number, std::move(*result));
}

template <typename Work>
void onMainThread(Work work) {
    // The application object lives on the main thread, and the queued connection makes the work
    // run later from its event loop, never inside this call. The work must therefore own what it
    // captures.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

AssistantBox::Model AssistantBox::systemModel() {
    return Model{
        [] {
            const auto model = OmbryFoundationModels::SystemLanguageModel::defaultModel();
            // A usable model is not enough: it must also support the default locale, or the box
            // shows its note instead of the field.
            return model->isAvailable() && model->supportsLocale(icu::Locale::getDefault());
        },
        [](std::string request, std::string command, std::string line, OmbryLibrary::ManPage page) {
            return OmbryLibrary::CommandAssistantModel::suggest(
                std::move(request), std::move(command), std::move(line), std::move(page));
        }};
}

bool AssistantBox::fitsOnePromptLine(const std::string& line) {
    return std::none_of(line.begin(), line.end(), [](char c) {
        // Where char is signed, the UTF-8 byte 0xC3 would be -61 and count as a control character.
        // As unsigned it is 195 and passes, while a tab (9) or line feed (10) is refused. An empty
        // line fits.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

QString AssistantBox::multiLineWarning() {
    return warningSign + box("This answer holds a line break or a control character: it is not "
                             "put at the prompt.");
}

QString AssistantBox::unavailableNote() {
    return box("Describing a command in words needs the local model (on-device).");
}

QString AssistantBox::hintText(const QString& command) {
    return box("\u21a9 builds a %1 command from its own options, on this computer. Nothing runs.")
        .arg(command);
}

QString AssistantBox::verdictText(const Checked& answer, const QString& command) {
    // A single undocumented option replaces the whole "checked against man" sentence.
    if (!answer.undocumentedFlags().empty())
        return box("Some options were not found in the man page.");
    return box("Option names checked against man %1. Review values, units and intent before "
               "running.")
        .arg(command);
}

// The page source is held by reference and must outlive the box; the check queued by answered()
// also reaches it through a plain pointer.
AssistantBox::AssistantBox(Model model, ManPageSource& pages, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), pages_(pages) {
    setObjectName(QStringLiteral("AssistantBox"));
}

AssistantBox::~AssistantBox() {
    // Ends the request early. A result already on its way is dropped by the null QPointer instead.
    if (task_) task_.cancel();
}

// Builds the layout and widgets, so call it once, before any request: Qt does not install a second
// layout on a widget that has one.
void AssistantBox::configure(const std::string& command, const OmbryLibrary::ManPage& page,
                             const std::string& line, std::optional<Operation> replace) {
    command_ = command;
    page_ = page;
    line_ = line;
    replace_ = std::move(replace);
    const QString name = qt(command_);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    // Availability is read once, here. A Model without an isAvailable function counts as
    // unavailable.
    isActive_ = model_.isAvailable && model_.isAvailable();
    if (!isActive_) {
        auto* note = new QLabel(unavailableNote(), this);
        note->setObjectName(QStringLiteral("note"));
        note->setFont(textFont(11));
        note->setWordWrap(true);
        colour(*note, tertiaryColor);
        stack->addWidget(note);
        // The field, status and result widgets are not created on this path, which is why ask()
        // and show() first test isActive_.
        return;
    }
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(
        box("Describe what you want \u2014 e.g. only IPv6, limit to 5 MB/s, dry run first"));
    field_->setFont(textFont(13));
    field_->setAccessibleName(box("Describe the %1 command you want").arg(name));
    connect(field_, &QLineEdit::returnPressed, this, &AssistantBox::ask);
    status_ = new QLabel(hintText(name), this);
    status_->setFont(textFont(11));
    status_->setWordWrap(true);
    colour(*status_, secondaryColor);
    result_ = new QWidget(this);
    resultRows_ = new QVBoxLayout(result_);
    resultRows_->setContentsMargins(0, 0, 0, 0);
    resultRows_->setSpacing(4);
    result_->hide();
    stack->addWidget(field_);
    stack->addWidget(status_);
    stack->addWidget(result_);
}

void AssistantBox::ask() {
    if (!isActive_) return;
    // Blank input is ignored before anything is cancelled, so pressing Return on an empty field
    // leaves a running request alone.
    const std::string text(VarekAICore::trimWhitespaceAndNewlines(field_->text().toStdString()));
    if (text.empty()) return;
    if (task_) task_.cancel();
    status_->setText(box("Thinking\u2026"));
    result_->hide();
    // Cancelling cannot recall a result already queued for the main thread, so requests are
    // numbered as well. If request 4 is replaced, request_ becomes 5 and an answer numbered 4 is
    // ignored.
    const std::uint64_t number = ++request_;
    // Called from the request's coroutine, so it does nothing but carry the result to the main
    // thread. The lambda is mutable so that the result can be moved out of it.
    auto deliver = [](QPointer<AssistantBox> target, std::uint64_t answeredNumber, Result result) {
        onMainThread([target, answeredNumber, result = std::move(result)]() mutable {
            if (target) target->answered(answeredNumber, std::move(result));
        });
    };
    task_ = OmbryAsync::Task::spawn(request(model_, QPointer<AssistantBox>(this), number, text,
                                            command_, line_, page_, std::move(deliver)));
}

void AssistantBox::answered(std::uint64_t number, Result result) {
    // A superseded or cancelled request changes nothing.
    if (number != request_ || std::holds_alternative<OmbryAsync::CancellationError>(result)) return;
    // The result area stays hidden after a failure, since ask() hid it.
    if (const auto* failure = std::get_if<VarekAICore::AIError>(&result)) {
        status_->setText(box("No answer (%1). Try rephrasing.").arg(qt(failure->what())));
        return;
    }
    // Cancellation and errors have been handled, so a Proposal is what remains; std::get would
    // throw on anything else.
    auto proposal = std::get<CommandAssistant::Proposal>(std::move(result));
    // Checking may render manual pages: on their queue, never on the main thread.
    QPointer<AssistantBox> self(this);
    ManPageSource* pages = &pages_;
    // The work captures copies and the source's pointer, not this, because the box may be deleted
    // while the check waits or runs.
    pages_.onQueue(
        [self, pages, number, proposal = std::move(proposal), command = command_, page = page_] {
            auto checked = CommandAssistant::check(
                proposal, command, page,
                [pages](const std::string& name) { return pages->page(name) != nullptr; });
            onMainThread([self, number, checked = std::move(checked)] {
                // The number is compared a second time: the user may have asked again while the
                // check was running.
                if (self && self->request_ == number) self->show(checked);
            });
        });
}

void AssistantBox::addRow(const QString& text, const QFont& font, std::optional<QColor> tint) {
    auto* row = new QLabel(text, result_);
    // Rows carry text from the model and the manual page, so markup in it is shown as typed.
    row->setTextFormat(Qt::PlainText);
    row->setWordWrap(true);
    row->setFont(font);
    if (tint) colour(*row, *tint);
    resultRows_->addWidget(row);
}

void AssistantBox::show(const Checked& answer) {
    if (!isActive_) return;
    // Never called from one of these rows' own signals, so they can go at once.
    while (QLayoutItem* item = resultRows_->takeAt(0)) {
        // takeAt() hands the item to the caller. The buttons are children of result_, not of their
        // layout, so deleting the layout alone would leave them on screen.
        if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        // For a nested layout or a stretch widget() is null and this does nothing; the item, which
        // is the layout itself in the nested case, goes next.
        delete item->widget();
        delete item;
    }
    const QString command = qt(command_);
    const auto& proposal = answer.proposal;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(13);
    mono.setWeight(QFont::DemiBold);
    addRow(qt(proposal.command), mono, std::nullopt);
    // Depends on the command being the first row added after the clearing above. addRow() adds
    // only QLabels, so the cast holds.
    static_cast<QLabel*>(resultRows_->itemAt(0)->widget())
        ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!proposal.explanation.empty()) addRow(qt(proposal.explanation), textFont(12), std::nullopt);
    for (const auto& flag : answer.flags) {
        // A known flag reads like "-n  dry run" in the secondary colour; one without a meaning
        // gets a warning row instead.
        if (flag.meaning)
            addRow(qt(flag.flag) + QStringLiteral("  ") + qt(*flag.meaning), textFont(12),
                   secondaryColor);
        else
            addRow(warningSign + box("%1 is not in man %2 \u2014 check it before using.")
                                     .arg(qt(flag.flag), command),
                   textFont(12), warningColor);
    }
    if (answer.usesOtherCommand)
        addRow(warningSign + box("This does not use %1.").arg(command), textFont(12), warningColor);
    if (proposal.alternative)
        addRow(box("Alternative: %1").arg(qt(*proposal.alternative)), textFont(12), secondaryColor);
    // A model's line break would run the text after it, or change what is put at the prompt.
    const bool mainFits = fitsOnePromptLine(proposal.command);
    // False both for a missing alternative and for one that does not fit, so the warning below
    // tests for presence separately.
    const bool alternativeFits = proposal.alternative && fitsOnePromptLine(*proposal.alternative);
    if (!mainFits || (proposal.alternative && !alternativeFits))
        addRow(multiLineWarning(), textFont(12), warningColor);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto addButton = [&](const QString& title, void (AssistantBox::*action)()) {
        // result_ as parent lets button() find it and lets the clearing loop above delete it.
        auto* button = new QPushButton(title, result_);
        // In a dialog an auto-default button would be pressed by the Return that is meant for the
        // text field.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    if (replace_ && mainFits) {
        addButton(box("Put at prompt"), &AssistantBox::useMain)
            ->setToolTip(box("Replaces the command being typed. Nothing runs."));
    }
    // Offered even when the command does not fit one prompt line, because copying puts nothing at
    // the prompt.
    addButton(box("Copy"), &AssistantBox::copyMain);
    if (alternativeFits && replace_)
        addButton(box("Use alternative"), &AssistantBox::useAlternative);
    buttons->addStretch(1);
    resultRows_->addLayout(buttons);

    // The button actions read current_, not these rows, so it must be the same answer that is on
    // display.
    current_ = answer;
    result_->show();
    status_->setText(verdictText(answer, command));
}

void AssistantBox::useMain() {
    // The conditions are tested again, so a call that does not come from the button follows the
    // same rules. replace_ can be set and still hold an empty operation, hence the two tests.
    if (current_ && replace_ && *replace_ && fitsOnePromptLine(current_->proposal.command))
        (*replace_)(current_->proposal.command);
}

// Follows the rules of useMain(), with the added condition that the answer has an alternative.
void AssistantBox::useAlternative() {
    if (current_ && current_->proposal.alternative && replace_ && *replace_ &&
        fitsOnePromptLine(*current_->proposal.alternative))
        (*replace_)(*current_->proposal.alternative);
}

void AssistantBox::copyMain() {
    if (current_) QGuiApplication::clipboard()->setText(qt(current_->proposal.command));
}

// Lists row texts in display order, then the button titles from the nested layout. Stretches have
// no widget and are skipped. Rows count even while result_ is hidden.
QStringList AssistantBox::resultTexts() const {
    QStringList texts;
    if (!resultRows_) return texts;
    for (int index = 0; index < resultRows_->count(); ++index) {
        QLayoutItem* item = resultRows_->itemAt(index);
        if (auto* row = qobject_cast<QLabel*>(item->widget())) texts << row->text();
        if (QLayout* layout = item->layout())
            for (int inner = 0; inner < layout->count(); ++inner)
                if (auto* button = qobject_cast<QPushButton*>(layout->itemAt(inner)->widget()))
                    texts << button->text();
    }
    return texts;
}

// Compares with the translated title as displayed and returns the first match, or null when there
// is none or no result area was built.
QPushButton* AssistantBox::button(const QString& title) const {
    if (!result_) return nullptr;
    for (auto* button : result_->findChildren<QPushButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

}  // namespace Ombry
