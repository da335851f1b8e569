// Building the paste review: sizes, heading, explanation, previews and buttons.
#include "app/pane/PasteReviewAlert.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/menu/MenuModel.h"

namespace Ombry {
namespace {

using OmbryLibrary::PasteReview;
using Notice = PasteReview::Notice;

// Builds the dialog that shows a clipboard text before it is pasted, and tells which version was
// chosen. The constructor first settles whether there is a cleaned text, which version the primary
// button stands for, and the width and preview height; the previews and the button row depend on
// these. A paste button closes the dialog with its tag, and chosenText turns that tag back into a
// text. The previews and the count of replaced characters both go through pastedText, so they
// reflect what is sent.
constexpr const char* table = "PasteReview";
constexpr int sideMargins = 36;
constexpr int leastWidth = 380;
constexpr int maximumWidthWithCleaned = 940;
constexpr int maximumWidthWithoutCleaned = 690;
constexpr int initialHeight = 430;
// From this width on the two previews stand next to each other; in a narrower dialog they are
// stacked.
constexpr int sideBySideWidth = 660;
constexpr double previewShareOfHeight = 0.39;
constexpr int minimumPreviewHeight = 150;
constexpr int maximumPreviewHeight = 330;
constexpr int contentInset = 24;
constexpr int buttonSpacing = 8;

QString text(const char* english) {
    return localizedTitle(table, english);
}

QString fromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Bytes of a text the paste sends as spaces; read in pieces, so a long text is never copied
// whole.
std::size_t bytesSentAsSpaces(std::string_view text) {
    constexpr std::size_t piece = 64 * 1024;
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view part = text.substr(at, piece);
        const std::string sent = TermSession::TerminalSurfaceSession::pastedText(part);
        // Comparing by index relies on pastedText giving back one byte for each byte it gets,
        // whatever piece that byte falls in.
        for (std::size_t index = 0; index < part.size(); ++index)
            count += sent[index] != part[index];
    }
    return count;
}

// What the preview shows of a text: the beginning of the bytes the paste sends, so a control
// byte the paste turns into a space shows as that space. Enough bytes for the preview's
// scalars and for it to see that there are more.
std::string sentPreview(std::string_view text) {
    // A UTF-8 scalar takes at most four bytes, so these bytes hold at least one scalar more than
    // the limit: a limit of 1000 would read 4004 bytes. A scalar cut at the end therefore lies
    // beyond what is shown.
    constexpr std::size_t bytesPerScalar = 4;
    const std::size_t shown = (PasteReview::previewLimit + 1) * bytesPerScalar;
    return PasteReview::preview(
        TermSession::TerminalSurfaceSession::pastedText(text.substr(0, shown)),
        PasteReviewAlert::truncationMarker);
}

}  // namespace

// Collects the sentences that apply, in a fixed order that begins with the risks. If none applies,
// the result is empty.
QString PasteReviewAlert::explanation(const PasteReview& review) {
    QStringList sentences;
    if (review.isPossibleMalware())
        sentences << text(
            "Paste only if you trust the source and understand what these commands do.");
    for (const auto risk : review.risks)
        sentences << localizedTitle(table, OmbryLibrary::PasteRisk::explanation(risk).data());
    // Asks whether cleaning changed something, not whether a cleaned version is offered: if
    // cleaning leaves nothing, the changes are still named here.
    if (review.cleaned.changed()) {
        QStringList names;
        for (const auto fix : review.cleaned.fixes)
            names << localizedTitle(table, OmbryLibrary::PasteCleaner::fixName(fix).data());
        sentences
            << text("Changes in the cleaned version: %1.").arg(names.join(QStringLiteral(", ")));
    }
    // Both choices send these as spaces; the previews show them so.
    if (const std::size_t spaces = bytesSentAsSpaces(review.original); spaces == 1)
        sentences << text("Pasting sends 1 control character as a space.");
    else if (spaces > 1)
        sentences << text("Pasting sends %1 control characters as spaces.")
                         .arg(QLocale().toString(qulonglong(spaces)));
    if (review.notices.contains(Notice::lineBreak))
        sentences << text("Line breaks can submit terminal input.");
    if (review.notices.contains(Notice::control))
        sentences << text("The original contains control characters.");
    if (review.notices.contains(Notice::bidi))
        sentences << text("Direction controls can change how the text appears.");
    if (review.notices.contains(Notice::invisible))
        sentences << text("The original contains invisible characters.");
    if (PasteReview::exceedsPreviewLimit(review.original))
        sentences << text(
            "The preview is shorter than the clipboard content. Pasting includes the rest.");
    // The risk search reads only the beginning: say so, since a risky tail would go unnoticed.
    if (review.riskScanIncomplete)
        sentences << text(
            "Only the beginning of the clipboard content was checked for risky commands.");
    return sentences.join(QLatin1Char(' '));
}

PasteReviewAlert::PasteReviewAlert(const PasteReview& review, bool preferOriginal,
                                   bool mayInsertAtPrompt, QSize available, QWidget* parent)
    : QDialog(parent), original_(review.original) {
    // An empty cleaned text is not offered, as there would be nothing to paste; cleaned_ then
    // stays unset and the dialog has one preview and one paste button.
    if (review.cleaned.changed() && !review.cleaned.text.empty()) cleaned_ = review.cleaned.text;
    // Without a cleaned version the original is primary, whatever the caller prefers.
    primaryIsOriginal_ = !cleaned_ || preferOriginal;
    // With 1200 available, 1164 is cut to 940 with a cleaned preview or 690 without. With 400
    // available, 364 is raised to 380.
    width_ = std::min(std::max(available.width() - sideMargins, leastWidth),
                      cleaned_ ? maximumWidthWithCleaned : maximumWidthWithoutCleaned);
    // Holds only when the caller allows insertion at the prompt and the review finds nothing but
    // privileges. It replaces the whole explanation, names the primary button and makes it the
    // default.
    privilegesHint_ = mayInsertAtPrompt && review.isPrivilegesOnly();
    sideBySide_ = cleaned_ && width_ >= sideBySideWidth;
    // An available height of 1000 gives 390, cut to 330; 300 gives 117, raised to 150.
    const int fullHeight = std::clamp(static_cast<int>(available.height() * previewShareOfHeight),
                                      minimumPreviewHeight, maximumPreviewHeight);
    // Stacked previews share the height, so 330 becomes 165 for each.
    previewHeight_ = cleaned_ && !sideBySide_ ? fullHeight / 2 : fullHeight;

    setWindowTitle(text("Review clipboard paste"));
    resize(width_, initialHeight);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(contentInset, 20, contentInset, 16);
    stack->setSpacing(10);

    heading_ =
        review.isPossibleMalware() ? text("Possible malware") : text("Review clipboard paste");
    auto* heading = new QLabel(heading_);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(21);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    stack->addWidget(heading);

    explanationShown_ = privilegesHint_
                            ? text(
                                  "This command uses administrator privileges. Pasting inserts it "
                                  "at the prompt. Press Return in the terminal to run it.")
                            : explanation(review);
    auto* explanationLabel = new QLabel(explanationShown_);
    explanationLabel->setWordWrap(true);
    explanationLabel->setMaximumWidth(width_ - 2 * contentInset);
    explanationLabel->setForegroundRole(QPalette::PlaceholderText);
    explanationLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    stack->addWidget(explanationLabel);
    // Adds 6 to the layout's own spacing of 10, for a gap of 16.
    stack->addSpacing(16 - stack->spacing());

    auto* previews = new QHBoxLayout;
    previews->setSpacing(12);
    previews->addWidget(previewBox(text("Original"), text("Original clipboard preview"), original_,
                                   previewHeight_, &originalPreview_),
                        1, Qt::AlignTop);
    stack->addLayout(previews);
    if (cleaned_) {
        QWidget* cleanedBox = previewBox(text("Cleaned"), text("Cleaned clipboard preview"),
                                         *cleaned_, previewHeight_, &cleanedPreview_);
        if (sideBySide_)
            previews->addWidget(cleanedBox, 1, Qt::AlignTop);
        else
            stack->addWidget(cleanedBox);
    }
    stack->addWidget(buttonRow());
    // Fixed before adjustSize, so that the height is worked out for the final width, at which the
    // explanation wraps.
    setFixedWidth(width_);
    adjustSize();
}

// The box is created without a parent and gets one when the caller's layout is placed in the
// dialog. The editor is handed back through view.
QWidget* PasteReviewAlert::previewBox(const QString& label, const QString& accessibleName,
                                      const std::string& shown, int height, QPlainTextEdit** view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new QLabel(label);
    QFont titleFont = title->font();
    // pointSizeF gives -1 for a font sized in pixels; the lower bound keeps the size positive, as
    // setPointSizeF requires.
    titleFont.setPointSizeF(std::max(1.0, titleFont.pointSizeF() - 2));
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* preview = new QPlainTextEdit;
    preview->setReadOnly(true);
    preview->setAccessibleName(accessibleName);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    preview->setFont(mono);
    preview->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preview->document()->setDocumentMargin(8);
    // Set as plain text, so markup in the clipboard shows literally instead of being rendered.
    preview->setPlainText(fromUtf8(sentPreview(shown)));
    preview->moveCursor(QTextCursor::Start);
    preview->verticalScrollBar()->setValue(0);
    preview->setFixedHeight(height);
    column->addWidget(preview);
    *view = preview;
    return box;
}

// Reads privilegesHint_, primaryIsOriginal_, cleaned_ and width_, so it must run after the
// constructor has set them.
QWidget* PasteReviewAlert::buttonRow() {
    cancel_ = new QPushButton(text("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    const char* primaryTitle = privilegesHint_      ? "Paste at Prompt"
                               : primaryIsOriginal_ ? "Paste Original"
                                                    : "Paste Cleaned";
    primary_ = new QPushButton(text(primaryTitle));
    connect(primary_, &QPushButton::clicked, this, [this] { done(primaryTag); });
    if (cleaned_) {
        // Offers whichever version the primary button does not. The titles and chosenText both
        // follow primaryIsOriginal_ and must stay in step, or a button would paste the other text.
        secondary_ = new QPushButton(text(primaryIsOriginal_ ? "Paste Cleaned" : "Paste Original"));
        connect(secondary_, &QPushButton::clicked, this, [this] { done(secondaryTag); });
    }
    QList<QPushButton*> order{cancel_};
    if (secondary_) order << secondary_;
    order << primary_;
    int needed = 0;
    for (auto* button : order) {
        // Push buttons in a dialog are auto-default, so Return would press whichever has the
        // focus; this leaves the choice to the explicit default below.
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Counts a gap for each button, one more than lie between them, so the row turns into a
        // column slightly before it would be too tight.
        needed += button->sizeHint().width() + buttonSpacing;
    }
    auto* row = new QWidget;
    QBoxLayout* layout = nullptr;
    if (width_ - 2 * contentInset >= needed) {
        layout = new QHBoxLayout(row);
        layout->addStretch(1);
        for (auto* button : order) layout->addWidget(button, 0, Qt::AlignVCenter);
    } else {
        layout = new QVBoxLayout(row);
        for (auto* button : order) layout->addWidget(button, 0, Qt::AlignRight);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(buttonSpacing);
    // Cancel is the default, so a hasty Return pastes nothing. Only the privileges case makes
    // pasting the default.
    QPushButton* byDefault = privilegesHint_ ? primary_ : cancel_;
    byDefault->setDefault(true);
    byDefault->setFocus(Qt::OtherFocusReason);
    return row;
}

// With a cleaned text and no preference for the original, primaryTag gives the cleaned text and
// secondaryTag the original. The secondary tag counts only if there is a cleaned text, and a
// result that matches neither gives no text.
std::optional<std::string> PasteReviewAlert::chosenText(int response) const {
    const std::string& cleaned = cleaned_ ? *cleaned_ : original_;
    if (response == primaryTag) return primaryIsOriginal_ ? original_ : cleaned;
    if (response == secondaryTag && cleaned_) return primaryIsOriginal_ ? cleaned : original_;
    return std::nullopt;
}

}  // namespace Ombry
