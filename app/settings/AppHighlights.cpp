// Loading highlights.toml, the pane callbacks and the preset switches.
#include "app/settings/AppHighlights.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "OmbryLibrary/config/HighlightRulesError.h"
#include "OmbryLibrary/config/UserFile.h"
#include "OmbryLibrary/files/EditorDocument.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "ai-core/base/UnicodeText.h"
#include "app/session/OpenPanes.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/UserFileOpener.h"

namespace Ombry {

using OmbryLibrary::HighlightRulesError;
namespace UserFile = OmbryLibrary::UserFile;

std::filesystem::path AppHighlights::applicationFile() {
    return AppConfiguration::fileURL().parent_path() / HighlightConfiguration::fileName;
}

AppHighlights::AppHighlights(std::filesystem::path url, OpenPanes& panes)
    : url_(std::move(url)), panes_(panes) {
    openTextFile = UserFileOpener::openTextFile;
    alert = [](const QString& message, const QString& information) {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
        box.setInformativeText(information);
        box.exec();
    };
    // The message goes to the focused pane and is dropped when there is none.
    toast = [this](const QString& message) {
        if (PaneControls* pane = panes_.focused()) pane->showToast(message);
    };
}

// Returns true when compiling was started or the rules were cleared because the file is gone, and
// false when nothing changed or the file could not be read. True therefore does not mean that the
// new rules are valid; finish() decides that later.
bool AppHighlights::reload(bool force) {
    const auto attributes = UserFile::attributes(url_);
    const std::optional<std::int64_t> date =
        attributes ? std::optional(attributes->modified) : std::nullopt;
    // A missing file has no date, so one that is still missing also counts as unchanged.
    if (!force && date == stamp_) return false;
    // Stored before reading, so a faulty file is reported once and not again on each unforced
    // reload until its date changes.
    stamp_ = date;
    // Raised before any of the exits below, so an older compile still running cannot install its
    // rules after this reload has failed or cleared them.
    const std::uint64_t generation = ++generation_;
    if (!attributes) {
        errorMessage_.reset();
        replace({}, nullptr);
        return true;
    }
    std::string text;
    try {
        // Spares reading a file already known to be too large; the bounded read checks again
        // because the file may grow in between.
        if (attributes->size > HighlightConfiguration::maximumBytes)
            throw HighlightRulesError::tooLarge();
        try {
            text = UserFile::readBounded(url_, HighlightConfiguration::maximumBytes);
        } catch (const UserFile::ReadFailure& failure) {
            if (failure.failureCase() == UserFile::ReadFailureCase::tooLarge)
                throw HighlightRulesError::tooLarge();
            throw;
        }
    } catch (const HighlightRulesError& error) {
        fail(error.what());
        return false;
    } catch (const std::exception&) {
        fail(unreadableMessage);
        return false;
    }
    // Invalid text is refused before the parser sees it, and the rules in use stay.
    if (!VarekAICore::isValidUTF8(text)) {
        fail(unreadableMessage);
        return false;
    }

    // Compiling up to 64 rules with their timing probes can take a while: off the main thread.
    ++pending_;
    QPointer<AppHighlights> self(this);
    QThreadPool::globalInstance()->start([self, generation, text = std::move(text)] {
        std::optional<HighlightConfiguration> configuration;
        std::shared_ptr<HighlightMatcher> matcher;
        std::string failure;
        // After an exception configuration stays empty, which is how finish() tells failure from
        // success.
        try {
            configuration = HighlightConfiguration::parse(text, &matcher);
        } catch (const HighlightRulesError& error) {
            failure = error.what();
        } catch (const std::exception&) {
            failure = unreadableMessage;
        }
        if (matcher) {
            // The report is posted to the application's thread, whichever thread raises it, and
            // self is tested only there. The matcher can outlive this object because panes share
            // it.
            matcher->setSlowRuleReport([self](const OmbryLibrary::HighlightRule& rule) {
                const QString message = QString::fromStdString(
                    "highlights.toml: " + HighlightMatcher::tooSlowMessage(rule.name));
                QMetaObject::invokeMethod(
                    qApp,
                    [self, message] {
                        if (self && self->toast) self->toast(message);
                    },
                    Qt::QueuedConnection);
            });
        }
        // Posted after success and failure alike, so each increment of pending_ is matched by one
        // finish() while the object lives.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, configuration = std::move(configuration), matcher,
             failure = std::move(failure)]() mutable {
                if (self) self->finish(generation, std::move(configuration), matcher, failure);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AppHighlights::finish(std::uint64_t generation,
                           std::optional<HighlightConfiguration> configuration,
                           std::shared_ptr<HighlightMatcher> matcher, std::string failure) {
    // Counted down before the generation test, because an overtaken compile has ended too.
    --pending_;
    if (generation != generation_) return;  // a newer reload is on its way
    if (!configuration) {
        fail(failure);
        return;
    }
    errorMessage_.reset();
    replace(std::move(*configuration), std::move(matcher));
}

// Touches neither the configuration nor the matcher: the last good rules keep working, and the
// suffix is added to the message.
void AppHighlights::fail(const std::string& message) {
    errorMessage_ = message + keptSuffix;
    if (toast) toast(QString::fromStdString(*errorMessage_));
}

// The members are set first because install() reads them for each pane; changed() comes last, when
// the open panes already use the new rules.
void AppHighlights::replace(HighlightConfiguration configuration,
                            std::shared_ptr<const HighlightMatcher> matcher) {
    configuration_ = std::move(configuration);
    matcher_ = std::move(matcher);
    applyToOpenPanes();
    Q_EMIT changed();
}

// The provider shares ownership of the matcher, so a view can go on using the old one until it is
// given another. Without a matcher the provider is empty, which is what panes receive once the
// rules are cleared.
AppHighlights::HighlightProvider AppHighlights::makeHighlightProvider(
    std::shared_ptr<const HighlightMatcher> matcher, bool applyInAlternateScreen,
    AlternateScreenProbe alternateScreen) {
    if (!matcher) return {};
    // One colour per rule, copied now: the callback shares nothing mutable.
    std::vector<TermRender::Float4> colors;
    // Kept in the order of rules(), since match.rule is used below as an index into this list.
    for (const auto& rule : matcher->rules())
        colors.push_back({rule.color[0], rule.color[1], rule.color[2], rule.color[3]});
    return [matcher = std::move(matcher), colors = std::move(colors), applyInAlternateScreen,
            alternateScreen =
                std::move(alternateScreen)](const TermRender::TerminalTextSnapshot& snapshot) {
        std::vector<TermRender::ViewportHighlight> none;
        // Three answers are possible: true in the alternate screen, false outside it, and none
        // when the engine has gone. Without a probe it counts as false, so highlights are drawn.
        const auto alternate = alternateScreen ? alternateScreen() : std::optional<bool>(false);
        if (!alternate) return none;  // the pane's engine is gone
        if (*alternate && !applyInAlternateScreen) return none;
        return snapshot.highlights(
            TermRender::ViewportHighlight::frameLimit, [&](const std::u16string& line) {
                std::vector<TermRender::TerminalTextSnapshot::TextMatch> found;
                for (const auto& match : matcher->matches(line))
                    found.push_back({{match.location, match.length}, colors[match.rule]});
                return found;
            });
    };
}

// The pane gets the matcher and the alternate-screen setting as they are now; later changes reach
// it only through another install(), as replace() does for open panes.
void AppHighlights::install(PaneControls& pane) const {
    auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
    auto* session = pane.surfaceSession();
    if (!view || !session) return;
    view->setTextHighlighter(makeHighlightProvider(matcher_, configuration_.applyInAlternateScreen,
                                                   session->alternateScreenProbe()));
}

void AppHighlights::applyToOpenPanes() const {
    for (PaneControls* pane : panes_.all()) install(*pane);
}

// An existing file leaves error at 0 and passes; any other number becomes an exception for the
// caller to show.
void AppHighlights::ensureRulesFile() const {
    int error = 0;
    UserFile::createIfMissing(url_, HighlightConfiguration::templateText, error);
    if (error != 0) throw HighlightRulesError::invalid("could not be created");
}

// Works on a copy of the presets and writes it to the file; configuration_ changes only when the
// reload succeeds. With presets A and B on, toggling A writes B alone, and toggling A again writes
// B, A.
void AppHighlights::togglePreset(OmbryLibrary::HighlightPreset preset) {
    auto presets = configuration_.presets;
    if (const auto found = std::find(presets.begin(), presets.end(), preset);
        found != presets.end())
        presets.erase(found);
    else
        presets.push_back(preset);
    try {
        ensureRulesFile();
        auto document = OmbryLibrary::EditorDocument::open(url_);
        const std::string text = HighlightConfiguration::replacingPresets(presets, document.text());
        // Text that comes out the same is not saved, which leaves the file's date alone.
        if (text != document.text()) document.save(text);
    } catch (const std::exception& error) {
        if (alert) alert(tr("Highlights not changed"), QString::fromUtf8(error.what()));
        return;
    }
    // Forced, because a save soon after the last load could leave the same modification date and
    // be taken for no change.
    reload(true);
}

void AppHighlights::editRules() {
    try {
        ensureRulesFile();
    } catch (const std::exception&) {
        QApplication::beep();
        return;
    }
    if (!openTextFile(url_)) QApplication::beep();
}

}  // namespace Ombry
