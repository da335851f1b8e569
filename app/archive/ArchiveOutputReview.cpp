// The output archives: capture, masking and filtering, the review sheet, the name check and the
// re-check before saving.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/archive/ArchivedReviewedTab.h"
#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/agent/TerminalMCPController.h"
#include "app/archive/ArchiveSheets.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/pane/PaneView.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry::SessionArchiveActions {
namespace {

using OmbryLibrary::ArchivedReviewedTab;
using OmbryLibrary::ArchivedTabLayout;

// Sizes of the review accessory. Of its height of 276 the preview takes 218 and the two gaps
// between the three widgets take 16, which leaves 42 for the label and the name field together.
constexpr int accessoryWidth = 540;
constexpr int accessoryHeight = 276;
constexpr int previewHeight = 218;
constexpr int accessorySpacing = 8;
constexpr double previewPointSize = 12;
constexpr int previewInsetX = 10;
constexpr int previewInsetY = 8;

// The texts of the three review sheets.
struct SheetTexts {
    QString name;
    QString message;
    QString informative;
    QString actTitle;
};

// includingTab is decided first, so closing matters only for tab archives. The first text is the
// name proposed in the field, the last the title of the confirming button.
SheetTexts sheetTexts(bool includingTab, bool closing) {
    if (!includingTab)
        return {QStringLiteral("Command Output"), QStringLiteral("Save Command Output"),
                QStringLiteral("Review the exact text below. Ombry saves it as an encrypted, "
                               "read-only archive on this computer."),
                localized(Texts::saveArchive)};
    if (!closing)
        return {localized("Tab with Reviewed Output"),
                localized("Archive Tab with Reviewed Output"),
                localized("Review the exact output below. The encrypted archive saves this text "
                          "with the tab layout. Opening it creates fresh local shells and "
                          "displays the saved text separately."),
                localized(Texts::saveArchive)};
    return {localized("Tab with Reviewed Output"),
            localized("Archive Reviewed Tab and Close\u2026"),
            localized("Review the exact output below. After saving this text and layout in an "
                      "encrypted archive, Ombry closes the tab and ends its shell. Opening the "
                      "archive starts a fresh shell and displays the saved text separately."),
            localized(Texts::saveAndClose)};
}

TerminalWindow* windowOf(PaneView& pane) {
    return WindowLayoutActions::windowOfTab(qobject_cast<TabContentView*>(pane.parentWidget()));
}

// Compares addresses only and never follows the pointer.
bool isLeafOf(TabContentView& tab, PaneView* pane) {
    const auto panes = tab.panes();
    return std::find(panes.begin(), panes.end(), pane) != panes.end();
}

// Counts as selected when the window has no group or the group has no selection; only another
// selected window gives false.
bool groupSelects(TerminalWindow& window) {
    auto* group = window.tabGroup();
    TabbedWindow* selected = group ? group->selectedWindow() : nullptr;
    return !selected || selected == &window;
}

// What the re-check holds: the pane and window weakly, and what was reviewed.
struct Reviewed {
    QPointer<PaneView> pane;
    QPointer<TerminalWindow> window;
    Capture capture;
    // Set only when the tab is archived too. Its presence turns on the tab checks in currentPane
    // and its toast, and chooses the engine build and terminal state that are saved.
    std::optional<ReviewedLayout> layout;
    std::shared_ptr<ReviewedClose> closing;
};

// Returns the pane only while everything that was reviewed still holds, and null otherwise. The
// save pipeline calls it again between its steps, so it must compare with the recorded values and
// never refresh them.
PaneView* currentPane(const Reviewed& reviewed, bool showingMessage) {
    PaneView* pane = reviewed.pane;
    TerminalWindow* window = reviewed.window;
    if (!pane || !window || windowOf(*pane) != window) return nullptr;
    bool holds = reviewed.capture.isStillValid(*pane);
    if (holds && reviewed.layout) {
        auto* tab = qobject_cast<TabContentView*>(pane->parentWidget());
        // The two revisions catch a split, close or focus change that was undone in the meantime,
        // provided it advanced them; comparing the tab and its leaf alone would not show it.
        holds = tab && tab == reviewed.layout->source.data() && isLeafOf(*tab, pane) &&
                tab->tree().revision() == reviewed.layout->treeRevision &&
                tab->focusRevision() == reviewed.layout->focusRevision && groupSelects(*window);
    }
    if (holds && reviewed.closing) holds = reviewed.closing->isStillValid(*pane);
    if (holds) return pane;
    // Only tab archives announce the change, and only if the caller asks for it. The earlier
    // return for a missing or moved pane is silent.
    if (showingMessage && reviewed.layout) pane->showToast(localized(Texts::changed));
    return nullptr;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Runs after the sheet was confirmed. The pane may have been destroyed or moved to another window
// while the sheet was open, hence the repeated window check before anything is shown or saved.
void saveReviewedOutput(const QString& typedName, std::shared_ptr<Reviewed> reviewed,
                        std::string text, Prompting prompts) {
    PaneView* pane = reviewed->pane;
    TerminalWindow* window = reviewed->window;
    if (!pane || !window || windowOf(*pane) != window) return;
    // The trimmed name is what gets validated and stored, so surrounding spaces neither count
    // towards the limit nor reach the title.
    const QString name = typedName.trimmed();
    if (!isValidArchiveName(name)) {
        pane->showToast(invalidArchiveNameText(name));
        return;
    }
    OmbryLibrary::SessionArchivePayload payload;
    const auto& finished = reviewed->capture.entry.finished;
    // Uses the time the command finished, and the present time only when the entry has none.
    payload.capturedAt = secondsSince2001(finished ? *finished : std::chrono::system_clock::now());
    payload.engineBuild = reviewed->layout ? std::string(ArchivedReviewedTab::engineBuild)
                                           : std::string(textEngineBuild);
    payload.title = name.toStdString();
    if (reviewed->layout) payload.terminalState = bytesOf(reviewed->layout->geometry);
    // This is the very text the sheet displayed, carried along from reviewOutput. Reading the pane
    // again here could save something that was not reviewed.
    payload.fallbackText = std::move(text);
    saveArchive(
        std::move(payload), VarekAICore::UUID::random(), reviewed->window, reviewed->closing,
        [reviewed](bool showingMessage) { return currentPane(*reviewed, showingMessage); },
        std::move(prompts));
}

// Adding the widgets to the layout makes them children of the accessory, so they are destroyed
// with it. The accessory itself has no parent yet, and the caller must pass it on.
QWidget* makeReviewAccessory(QLineEdit* name, const QString& text) {
    auto* accessory = new QWidget;
    auto* stack = new QVBoxLayout(accessory);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(accessorySpacing);
    stack->setAlignment(Qt::AlignLeft);
    stack->addWidget(new QLabel(localized(Texts::archiveName)));
    name->setFixedWidth(accessoryWidth);
    stack->addWidget(name);
    auto* preview = makePreview(text, localized(Texts::preview));
    preview->setFixedSize(accessoryWidth, previewHeight);
    stack->addWidget(preview);
    accessory->setFixedSize(accessoryWidth, accessoryHeight);
    return accessory;
}

}  // namespace

QString localized(const char* english) {
    return QCoreApplication::translate(Texts::table, english);
}

// Shifts the Unix time by the seconds between the start of 1970 and the start of 2001. A Unix time
// of 978307260 gives 60; times before 2001 give negative values.
double secondsSince2001(std::chrono::system_clock::time_point time) {
    constexpr double unixEpochOffset = 978'307'200.0;
    return std::chrono::duration<double>(time.time_since_epoch()).count() - unixEpochOffset;
}

// Three checks must agree: the pane is still eligible, the session still allows sharing under the
// recorded privacy and secure input stamps, and the last public output is still the captured one.
bool Capture::isStillValid(PaneView& pane) const {
    if (!canArchiveOutput(pane)) return false;
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    if (!session || !session->allowsOutputSharing(entry, privacy.generation, privacy.isPrivate,
                                                  secure.enabled, secure.generation))
        return false;
    // Compares the raw output as captured, not the masked and filtered text, so a difference that
    // masking would hide still invalidates the capture.
    const auto now = lastPublicCommandOutput(pane);
    return now && now->first == entry && now->second == output;
}

// Records the tab's layout together with the revisions that currentPane compares later. Throws
// when the pane is not among the leaves, so the caller must be ready for an exception.
ReviewedLayout::ReviewedLayout(TabContentView& tab, PaneView& pane) : source(&tab) {
    const auto snapshot = tab.layoutSnapshot();
    const auto leaves = snapshot.leaves();
    const auto found = std::find(leaves.begin(), leaves.end(), &pane);
    if (found == leaves.end()) throw ArchivedTabLayout::Failure::invalidGeometry();
    treeRevision = tab.tree().revision();
    focusRevision = tab.focusRevision();
    // Each pane pointer is replaced by true, so the encoded geometry carries no live pointers. The
    // second argument is the pane's position among the leaves: for leaves A, B, C and pane C it is
    // 2.
    const ArchivedReviewedTab reviewed(snapshot.map([](PaneView*) { return true; }),
                                       std::int64_t(found - leaves.begin()));
    geometry = reviewed.encoded();
}

// Either the pane's effects or their token callback may be absent; an empty string is then passed
// on in place of the token.
std::string maskedOutput(std::string output, PaneView& pane) {
    const auto effects = PaneEffects::of(pane);
    const std::string editorToken =
        effects && effects->editorBridgeToken ? effects->editorBridgeToken() : std::string();
    return TerminalMCPController::maskedOutput(std::move(output), pane, editorToken);
}

// Expects a name that is already trimmed. The limit counts UTF-8 bytes, not characters, so one "é"
// as a single code point uses two of them.
bool isValidArchiveName(const QString& trimmedName) {
    return trimmedName.size() > 0 &&
           std::size_t(trimmedName.toUtf8().size()) <= maximumNameBytes &&
           OmbryLibrary::showsAsItself(trimmedName.toStdString());
}

// Explains a refused name. The general sentence covers an empty name, one over the byte limit, one
// with control characters, and one for which no particular disguise is reported. It wins over the
// specific sentence, so a name that is both too long and disguised gets the general one.
QString invalidArchiveNameText(const QString& trimmedName) {
    const auto scalars = trimmedName.toUcs4();
    // Works on whole code points, so a character stored as two UTF-16 units is judged once and not
    // by its halves.
    const bool controls = std::any_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return QChar::category(scalar) == QChar::Other_Control;
    });
    const auto disguised = OmbryLibrary::disguisedNameProblem(trimmedName.toStdString());
    if (trimmedName.isEmpty() || std::size_t(trimmedName.toUtf8().size()) > maximumNameBytes ||
        controls || !disguised)
        return localized(Texts::invalidName);
    return QString::fromStdString(*disguised);
}

// The text is set as plain text, so markup in the output appears literally instead of being
// rendered. The view has no parent; whoever receives it must place it in one.
QPlainTextEdit* makePreview(const QString& text, const QString& accessibilityLabel) {
    auto* view = new QPlainTextEdit;
    view->setReadOnly(true);
    view->setPlainText(text);
    view->setAccessibleName(accessibilityLabel);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(previewPointSize);
    font.setWeight(QFont::Normal);
    view->setFont(font);
    // A two-value padding takes the vertical value first, hence Y before X: 8px above and below,
    // 10px at the sides.
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: %1px %2px; }")
                            .arg(previewInsetY)
                            .arg(previewInsetX));
    view->moveCursor(QTextCursor::Start);
    view->verticalScrollBar()->setValue(0);
    return view;
}

// Checks eligibility, captures the last public output with its privacy stamps, masks and filters
// it, records the layout if the tab is included, and shows the sheet. It returns while the sheet
// is open; confirming leads to saveReviewedOutput and from there to saveArchive. Each refusal on
// the way shows a toast and leaves nothing behind.
void reviewOutput(PaneView& pane, bool includingTab, std::shared_ptr<ReviewedClose> closing,
                  const Prompting& prompts) {
    TerminalWindow* window = windowOf(pane);
    if (!window || window->attachedSheet() || !canArchiveOutput(pane)) {
        pane.showToast(QString::fromUtf8(Texts::notEligible));
        return;
    }
    // Not tested for null, because canArchiveOutput has already refused any session for which this
    // cast fails. Keep that call first.
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    // The newest entry is tested for exclusion before the output is fetched, so the user gets the
    // specific message instead of the general one. An empty history falls through to the check
    // below.
    if (const auto entries = session->history().entries();
        !entries.empty() && session->publicOutputSource()->isExcluded(entries.back())) {
        pane.showToast(QCoreApplication::translate("OutputSecretWarning", Texts::excluded));
        return;
    }
    const auto last = lastPublicCommandOutput(pane);
    if (!last || last->second.empty()) {
        pane.showToast(QString::fromUtf8(Texts::notEligible));
        return;
    }
    auto reviewed = std::make_shared<Reviewed>();
    reviewed->pane = &pane;
    reviewed->window = window;
    reviewed->capture = {last->first, last->second, session->privacyState().stamp(),
                         session->secureStamp()};
    reviewed->closing = std::move(closing);
    // Runs the later re-check once at the start, so no sheet opens for a capture that would
    // already fail on saving.
    if (!reviewed->capture.isStillValid(pane)) {
        pane.showToast(localized(Texts::cannotArchive));
        return;
    }
    // Masking comes before filtering, so the filter and its byte limit work on the masked text.
    // The capture keeps the raw output for later comparison, while only this text is shown and
    // saved.
    std::string text =
        OmbryLibrary::ModelInput::filteredOutput(maskedOutput(reviewed->capture.output, pane),
                                                 reviewed->capture.entry.command, filterByteLimit)
            .text;
    if (includingTab) {
        auto* tab = qobject_cast<TabContentView*>(pane.parentWidget());
        // The text can be empty although the raw output was not, since masking and filtering lie
        // in between.
        if (text.empty() || !tab) {
            pane.showToast(localized(Texts::cannotArchive));
            return;
        }
        try {
            reviewed->layout.emplace(*tab, pane);
        } catch (const std::exception&) {
            // The placeholder is replaced by hand, because QString::arg() fills only markers of
            // the form %1.
            pane.showToast(localized(Texts::tabLimit)
                               .replace(QStringLiteral("%ld"),
                                        QString::number(ArchivedTabLayout::maximumPanes)));
            return;
        }
    }
    const auto texts = sheetTexts(includingTab, reviewed->closing != nullptr);
    const QString shown = QString::fromStdString(text);
    auto* name = ArchiveSheets::makeNameField(texts.name);
    auto sheet = ArchiveSheets::makeNameSheet(texts.message, texts.informative,
                                              makeReviewAccessory(name, shown), name,
                                              localized(Texts::cancel), texts.actTitle);
    // The callback owns its state by shared pointer and by copy, since this function's locals are
    // gone by the time the user answers.
    ArchiveSheets::present(
        *window, sheet,
        [reviewed, text, prompts](const QString& typed) {
            saveReviewedOutput(typed, reviewed, text, prompts);
        },
        *prompts);
}

}  // namespace Ombry::SessionArchiveActions
