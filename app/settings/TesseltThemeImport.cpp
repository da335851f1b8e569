// The theme import: chooser, background read, target resolution, alerts, preview, apply, undo.
#include "app/settings/TesseltThemeImport.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "OmbryLibrary/themes/AppleTerminalThemePreview.h"
#include "OmbryLibrary/themes/ITerm2ThemePreview.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "OmbryLibrary/themes/WarpThemePreview.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermSession/session/TesseltThemeColors.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/session/OpenPanes.h"
#include "app/settings/ColorTable.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry::TesseltThemeImport {
namespace {

QString localized(const char* english) {
    return QCoreApplication::translate("TesseltTheme", english);
}

// Null when the pane runs another kind of session, so callers test the result. The pane itself
// must not be null.
TermSession::TerminalSurfaceSession* sessionOf(PaneControls* pane) {
    return dynamic_cast<TermSession::TerminalSurfaceSession*>(&pane->session());
}

// Repaints the whole surface after a colour change; a surface of another type is left alone.
void redraw(PaneControls* pane) {
    if (auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()))
        surface->redrawAll();
}

// Shows the widget as the window's sheet until it finishes.
template <typename Dialog>
void showAsSheet(TabbedWindow* window, Dialog* sheet) {
    // The dialog deletes itself once closed, so callers keep no pointer to it and give it no other
    // owner.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    window->attachSheet(sheet);
    // Slots run in connection order, so a finished handler that the caller connected earlier runs
    // while the sheet is still attached. The comparison keeps a late ending from detaching a
    // different sheet that has taken its place.
    QObject::connect(sheet, &QDialog::finished, window, [window, sheet] {
        if (window->attachedSheet() == sheet) window->attachSheet(nullptr);
    });
    sheet->open();
}

void showFailure(TabbedWindow* window, const char* title, const char* detail) {
    auto* alert = new QMessageBox;
    alert->setIcon(QMessageBox::Warning);
    alert->setText(localized(title));
    alert->setInformativeText(localized(detail));
    alert->addButton(localized("OK"), QMessageBox::AcceptRole);
    showAsSheet(window, alert);
}

// Expects a target that has just resolved, since its window is used unchecked. The dialog only
// opens here; the colours are applied later, from its finished signal.
void showPreview(const std::shared_ptr<Target>& target, Source source, const ReadResult& result,
                 std::vector<TesseltColorRows::Row> rows) {
    TabbedWindow* window = target->window();
    auto table = std::make_shared<ColorTable>(std::move(rows));
    auto* preview = new QDialog;
    preview->setObjectName(QStringLiteral("themePreview"));
    preview->setWindowTitle(localized(textsOf(source).previewTitle));
    auto* layout = new QVBoxLayout(preview);
    auto* title = new QLabel(localized(textsOf(source).previewTitle));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    QString informative =
        localized("Use these as the default colors for this pane during this session.");
    // With 3 skipped entries a second line says so; with none the text stays one line.
    if (result.skipped > 0)
        informative +=
            QLatin1Char('\n') +
            localized("Skipped entries: %1").arg(QLocale().toString(qlonglong(result.skipped)));
    auto* details = new QLabel(informative);
    details->setObjectName(QStringLiteral("informative"));
    layout->addWidget(details);
    layout->addWidget(table->scroll());
    // Plain buttons, none of them default: Return presses nothing, applying takes a deliberate
    // click. Escape cancels (the dialog's own rejection).
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(localized("Cancel"));
    auto* applyButton = new QPushButton(localized("Apply to This Pane"));
    for (QPushButton* button : {cancel, applyButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    QObject::connect(applyButton, &QPushButton::clicked, preview, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, preview, &QDialog::reject);
    layout->addLayout(buttons);
    // The table lives as long as the preview.
    QObject::connect(preview, &QDialog::finished, preview,
                     [target, table, colors = result.colors](int ending) {
                         // The colours were copied into the handler because the result is gone by
                         // the time the user decides. The target is resolved again inside apply,
                         // as the pane may have changed while the preview was open.
                         if (ending == QDialog::Accepted) apply(*target, colors);
                     });
    showAsSheet(window, preview);
}

}  // namespace

const SourceTexts& textsOf(Source source) {
    // Indexed by the enum's numeric value, so the entries must stay in the order of Source. A new
    // source needs its entry at the matching place, or a wrong text or a read past the end
    // follows. Being static, the table keeps the returned reference valid.
    static const SourceTexts texts[] = {
        {"Choose one Tesselt theme or configuration file to preview its colors.", "All files (*)",
         "Couldn’t read Tesselt colors", "Choose a regular UTF-8 text file up to 128 KiB.",
         "Tesselt Color Preview"},
        {"Choose one exported Terminal.app profile to preview its colors.", "All files (*)",
         "Couldn’t read Terminal.app colors",
         "Choose one exported .terminal profile up to 128 KiB.", "Terminal.app Color Preview"},
        {"Choose one exported iTerm2 profile to preview its sRGB colors.", "JSON files (*.json)",
         "Couldn’t read iTerm2 colors",
         "Choose one exported .json profile up to 128 KiB with a shared color set.",
         "iTerm2 Color Preview"},
        {"Choose a Warp custom theme to preview its terminal colors.", "YAML files (*.yaml *.yml)",
         "Couldn’t read Warp colors", "Choose a Warp .yaml or .yml theme up to 128 KiB.",
         "Warp Color Preview"},
    };
    return texts[static_cast<int>(source)];
}

// The match is exact, trailing colon included; any other action is no import.
std::optional<Source> sourceOfAction(std::string_view action) {
    if (action == "previewTesseltTheme:") return Source::tesselt;
    if (action == "previewAppleTerminalTheme:") return Source::appleTerminal;
    if (action == "previewITerm2Theme:") return Source::iTerm2;
    if (action == "previewWarpTheme:") return Source::warp;
    return std::nullopt;
}

// Runs on a pool thread during an import, so it must not touch widgets. Failure has two forms, an
// empty result from the Tesselt parser and an exception from a reader, and both come back as
// nullopt.
std::optional<ReadResult> read(const std::filesystem::path& file, Source source) {
    try {
        switch (source) {
            case Source::tesselt: {
                // The Tesselt source takes two steps, loading the text and then parsing it, while
                // the other formats do both in fromFile.
                const auto read = TermSession::TesseltThemeColors::read(
                    OmbryLibrary::TesseltConfigurationPreview::readSource(file));
                if (!read) return std::nullopt;
                return ReadResult{read->colors, read->skipped};
            }
            case Source::appleTerminal: {
                const auto preview = OmbryLibrary::AppleTerminalThemePreview::fromFile(file);
                return ReadResult{preview.colors, preview.skipped};
            }
            case Source::iTerm2: {
                const auto preview = OmbryLibrary::ITerm2ThemePreview::fromFile(file);
                return ReadResult{preview.colors, preview.skipped};
            }
            case Source::warp: {
                const auto preview = OmbryLibrary::WarpThemePreview::fromFile(file);
                return ReadResult{preview.colors, preview.skipped};
            }
        }
    } catch (const std::exception&) {
        // Which failure it was is not kept: the alert names none.
    }
    return std::nullopt;
}

// Records which pane had the focus, and the tab's focus revision, when the command was given. The
// later steps compare against this record instead of asking for the focused pane anew.
Target::Target(TabbedWindow& window, TabControls& tab)
    : window_(&window), tab_(&tab), pane_(tab.focusedPane()), focusRevision_(tab.focusRevision()) {}

// Gives the pane only while everything recorded still holds, and null otherwise. Callers must ask
// again after each wait, because the answer is good only for the moment.
PaneControls* Target::resolve() const {
    PaneControls* pane = pane_.get();
    if (!window_ || !tab_ || !pane) return nullptr;
    if (!window_->isVisible()) return nullptr;
    // The revision is compared besides the pane, so the same pane under a different revision is
    // refused too.
    if (tab_->focusRevision() != focusRevision_ || tab_->focusedPane() != pane) return nullptr;
    // Rejects a pane that now sits in another window than its tab, or that the tab no longer lays
    // out.
    if (pane->widget().window() != tab_->widget().window() || !tab_->laysOut(*pane)) return nullptr;
    return pane;
}

// Starts the chain: chooser, reading on a pool thread, then showResult back on the main thread.
// Does nothing without a window or tab, or while the window already shows a sheet.
void begin(Source source, TabbedWindow* window, TabControls* tab) {
    if (!window || !tab || window->attachedSheet()) return;
    // Taken before the chooser opens, so the import stays tied to the pane that was focused at the
    // command.
    auto target = std::make_shared<Target>(*window, *tab);
    auto* chooser = new QFileDialog;
    chooser->setObjectName(QStringLiteral("themeChooser"));
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    // A picked symbolic link is passed to read under its own path, not that of the file it points
    // to.
    chooser->setOption(QFileDialog::DontResolveSymlinks);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setWindowTitle(localized(textsOf(source).chooserMessage));
    chooser->setLabelText(QFileDialog::Accept, localized("Preview Colors"));
    chooser->setNameFilter(QString::fromUtf8(textsOf(source).nameFilter));
    QObject::connect(chooser, &QDialog::finished, chooser, [chooser, target, source](int ending) {
        const QStringList files = chooser->selectedFiles();
        if (ending != QDialog::Accepted || files.isEmpty()) return;
        const std::filesystem::path file = files.front().toStdString();
        // Reading happens off the main thread so that a slow disk does not freeze the window. The
        // lambda is mutable so that the target can be moved on to the queued call, leaving the
        // worker no share in it.
        QThreadPool::globalInstance()->start([file, source, target]() mutable {
            auto result = read(file, source);
            QMetaObject::invokeMethod(
                qApp,
                [target = std::move(target), source, result = std::move(result)] {
                    showResult(target, source, result);
                },
                Qt::QueuedConnection);
        });
    });
    showAsSheet(window, chooser);
}

void showResult(const std::shared_ptr<Target>& target, Source source,
                const std::optional<ReadResult>& result) {
    // If the target no longer holds, the result is dropped without an alert, even when the reading
    // failed.
    if (!target->resolve()) return;
    TabbedWindow* window = target->window();
    // The chooser is detached by now, because this call was queued and waits until the chooser's
    // finished handlers are done. A sheet found here is therefore another one, and it takes
    // precedence.
    if (window->attachedSheet()) return;
    // Must come before the dereference below: no result means the file could not be read.
    if (!result)
        return showFailure(window, textsOf(source).failureTitle, textsOf(source).failureDetail);
    auto rows = TesseltColorRows::rows(result->colors);
    // The file was read, but it set no foreground, background, cursor or palette entry.
    if (rows.empty())
        return showFailure(window, "No supported colors",
                           "The file contains no explicit RGB color Ombry can apply.");
    showPreview(target, source, *result, std::move(rows));
}

// A target that no longer resolves ends this silently. A session of another kind, or one that
// refuses the colours, shows a toast in the pane instead.
void apply(const Target& target, const TermEngine::TerminalThemeColors& colors) {
    PaneControls* pane = target.resolve();
    if (!pane) return;
    auto* session = sessionOf(pane);
    if (session && session->applyThemeColors(colors))
        redraw(pane);
    else
        pane->showToast(localized("Couldn’t apply these colors."));
}

// Finds the undo's pane afresh from the key window, independent of any import's target. An
// attached sheet rules the undo out.
PaneControls* paneForUndo(const OpenPanes& panes) {
    TabbedWindow* window = panes.keyWindow();
    if (!window || window->attachedSheet()) return nullptr;
    TabControls* tab = panes.tabIn(*window);
    PaneControls* pane = tab ? tab->focusedPane() : nullptr;
    // A null tab leaves pane null, so the first test also guards the call on tab.
    if (!pane || !tab->laysOut(*pane)) return nullptr;
    return pane;
}

// Accepts null, so the result of paneForUndo can be passed straight in.
bool canUndo(PaneControls* pane) {
    auto* session = pane ? sessionOf(pane) : nullptr;
    return session && session->canRestoreThemeColors();
}

MenuItemState UndoTarget::validate(std::string_view) {
    MenuItemState state;
    state.enabled = canUndo(paneForUndo(panes_));
    return state;
}

void UndoTarget::perform(std::string_view, int) {
    PaneControls* pane = paneForUndo(panes_);
    // Asked again because the state may have changed since the menu item was validated. A true
    // answer also proves that the pane and its session exist, which the next line relies on.
    if (!canUndo(pane)) return;
    if (sessionOf(pane)->restoreThemeColors())
        redraw(pane);
    else
        pane->showToast(localized("Couldn’t restore the previous colors."));
}

}  // namespace Ombry::TesseltThemeImport
