// The application's owner of the highlight rules of highlights.toml (beside ombry.toml): it reads
// the file at launch and whenever the application becomes active or the "Highlight Patterns"
// menu opens and the file's modification date changed, keeps the last good configuration and
// matcher, gives every pane a highlight callback for its renderer, and reports a broken file on
// the focused pane while the previous highlights stay. The menu switches the presets by
// rewriting the file's presets line, and "Edit Highlight Rules…" opens the file.
//
// Invariants: the stamp is taken before the file is read, so a bad file is reported once; a
// failed reload changes neither configuration nor matcher nor any pane. Compiling runs on a pool
// thread and its result is swapped in on the main thread; a result overtaken by a newer reload
// is dropped. Main thread only, except the highlight callbacks, which run on render queues and
// touch only what they captured.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/config/HighlightConfiguration.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "app/menu/HighlightPatternsMenu.h"

namespace Ombry {

class OpenPanes;
class PaneControls;

class AppHighlights final : public QObject {
    Q_OBJECT
  public:
    using HighlightConfiguration = OmbryLibrary::HighlightConfiguration;
    using HighlightMatcher = OmbryLibrary::HighlightMatcher;
    using HighlightProvider = TermRender::TerminalRenderer::TextHighlighter;
    // Any thread: none once the pane's engine is gone, else whether its alternate screen is on.
    using AlternateScreenProbe = std::function<std::optional<bool>()>;

    static constexpr const char* keptSuffix = " The previous highlights are kept.";
    static constexpr const char* unreadableMessage = "highlights.toml could not be read.";
    static constexpr const char* menuTargetName = HighlightPatternsMenu::targetName;

    // panes: the open panes the highlights apply to, and whose focused one shows the toasts.
    AppHighlights(std::filesystem::path url, OpenPanes& panes);
    // The file beside the application's settings file.
    static std::filesystem::path applicationFile();

    const std::filesystem::path& url() const { return url_; }
    const HighlightConfiguration& configuration() const { return configuration_; }
    const std::shared_ptr<const HighlightMatcher>& matcher() const { return matcher_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }

    // Examines the file (forced: whatever its date) and, when it changed, reads it and starts
    // compiling it. Answers whether something was started or applied; a missing file is applied
    // at once. The outcome arrives later (isReloading() turns false, `changed` or the toast).
    bool reload(bool force);
    bool isReloading() const { return pending_ != 0; }

    // The callback a pane's renderer calls with each frame's text; none without a matcher.
    static HighlightProvider makeHighlightProvider(std::shared_ptr<const HighlightMatcher> matcher,
                                                   bool applyInAlternateScreen,
                                                   AlternateScreenProbe alternateScreen);
    // Installs the current callback (or none) in the pane, when it draws a terminal.
    void install(PaneControls& pane) const;
    void applyToOpenPanes() const;

    // Writes the template (folder 0700, file 0600) when no file exists; throws
    // HighlightRulesError("could not be created") or the folder's filesystem_error.
    void ensureRulesFile() const;

    // Switches one preset in the file and reloads; an alert says why when it cannot.
    void togglePreset(OmbryLibrary::HighlightPreset preset);
    // Creates the file when missing and opens it; beeps when either fails.
    void editRules();

    // The alert "Highlights not changed" with the reason; replaceable for tests.
    std::function<void(const QString& message, const QString& information)> alert;
    // Shows a short message on the focused pane of the key terminal window; replaceable.
    std::function<void(const QString& message)> toast;
    // Opens the rules file for editing: the desktop's text handler; replaceable.
    std::function<bool(const std::filesystem::path& path)> openTextFile;

  Q_SIGNALS:
    // The configuration and matcher were replaced (also by a file that disappeared).
    void changed();

  private:
    void fail(const std::string& message);
    void finish(std::uint64_t generation, std::optional<HighlightConfiguration> configuration,
                std::shared_ptr<HighlightMatcher> matcher, std::string failure);
    void replace(HighlightConfiguration configuration,
                 std::shared_ptr<const HighlightMatcher> matcher);

    std::filesystem::path url_;
    OpenPanes& panes_;
    HighlightConfiguration configuration_;
    std::shared_ptr<const HighlightMatcher> matcher_;
    std::optional<std::int64_t> stamp_;
    std::optional<std::string> errorMessage_;
    std::uint64_t generation_ = 0;
    int pending_ = 0;
};

}  // namespace Ombry
