// The one read-only viewer window of the application: the saved text of the archive shown, and
// for a text archive the "Export…" pull-down that writes it as plain text or HTML. The window is
// created at the first archive shown, kept when closed and reused for every later archive; only
// the export target it holds now can export; the export asks and alerts through the viewer's
// archive prompts. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "OmbryLibrary/archive/ArchiveTextExport.h"
#include "OmbryLibrary/archive/SessionArchivePayload.h"
#include "ai-core/base/UUID.h"
#include "app/archive/ArchivePrompts.h"

class QPushButton;
class QWidget;

namespace Ombry::SessionArchiveActions {

inline constexpr int viewerWidth = 740;
inline constexpr int viewerHeight = 440;
// Where the viewer stands beside another window.
inline constexpr int viewerGap = 12;

class ArchiveViewer;

// The target of the export menu items: the text of the archive shown and its viewer window.
class ExportTarget final : public QObject {
    Q_OBJECT
  public:
    ExportTarget(OmbryLibrary::ArchiveTextExport snapshot, QWidget* window, Prompting prompts);
    // Asks where to write (a save panel on the viewer window) and writes off the main thread;
    // nothing unless the window is visible and the viewer still holds this target.
    void save(OmbryLibrary::ArchiveTextExport::Format format);
    const OmbryLibrary::ArchiveTextExport& snapshot() const { return snapshot_; }

  private:
    friend class ArchiveViewer;
    bool isCurrent() const;
    OmbryLibrary::ArchiveTextExport snapshot_;
    QPointer<QWidget> window_;
    Prompting prompts_;
    // Whether the viewer still holds it.
    bool held_ = true;
};

// The viewer, held by the session archive menu actions (the composition root's); its window
// goes with it.
class ArchiveViewer final {
  public:
    explicit ArchiveViewer(Prompting prompts);
    ~ArchiveViewer();
    ArchiveViewer(const ArchiveViewer&) = delete;
    ArchiveViewer& operator=(const ArchiveViewer&) = delete;

    // Shows the payload's text, beside the window when one is given (that window keeps the
    // focus), else in front and focused.
    void show(const OmbryLibrary::SessionArchivePayload& payload, const VarekAICore::UUID& id,
              QWidget* beside);
    // The window, archive and export target; null or none while it is empty.
    QWidget* window() const;
    std::optional<VarekAICore::UUID> archive() const;
    std::shared_ptr<ExportTarget> exportTarget() const;
    // The export pull-down; null when the archive shown cannot be exported.
    QPushButton* exportButton() const;
    // Closes the viewer and empties it when it shows this archive.
    void closeShowing(const VarekAICore::UUID& id);

  private:
    struct Shown;
    void empty();
    Prompting prompts_;
    std::unique_ptr<Shown> shown_;
};

}  // namespace Ombry::SessionArchiveActions
