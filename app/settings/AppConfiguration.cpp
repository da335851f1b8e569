// AppConfiguration: start, the first-run migration, applying, and writing one setting.
#include "app/settings/AppConfiguration.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "OmbryLibrary/files/EditorDocument.h"
#include "TermRender/fonts/SystemFonts.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/ConfigurationFilePath.h"
#include "app/session/OpenPanes.h"
#include "common/UnsavedText.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

namespace {

using OmbryLibrary::ConfigurationError;
using OmbryLibrary::ConfigurationFile;
using Kind = OmbryLibrary::ConfigurationValue::Kind;

// Used by applyToPanes() when the user defaults hold no number under "fontSize".
constexpr double fallbackFontSize = 13.0;

// The text of a legacy user default for the key, or nothing when it holds none of its kind.
std::optional<std::string> legacyText(const OmbryDefaults::UserDefaults& defaults,
                                      OmbryLibrary::ConfigurationKey key) {
    // Gives text rather than a value because migrate() passes the result through the key's own
    // parseValue(). A stored object of an unfitting type counts as absent, so that key is left out
    // of the migrated file.
    const auto stored = defaults.object(std::string(key.defaultsKey()));
    if (!stored) return std::nullopt;
    // The stored object holds one type at a time, so at most one of these four pointers is set.
    const auto* integer = std::get_if<std::int64_t>(&*stored);
    const auto* number = std::get_if<double>(&*stored);
    const auto* boolean = std::get_if<bool>(&*stored);
    const auto* string = std::get_if<std::string>(&*stored);
    switch (key.kind()) {
        case Kind::number:
            // A whole number may have been stored as an integer, so a stored 14 also serves a
            // number key.
            if (integer)
                return OmbryLibrary::ConfigurationValue::number(static_cast<double>(*integer))
                    .tomlText();
            if (number) return OmbryLibrary::ConfigurationValue::number(*number).tomlText();
            return std::nullopt;
        case Kind::choice:
            if (string) return "\"" + *string + "\"";
            return std::nullopt;
        case Kind::text:
            if (string) return OmbryLibrary::ConfigurationValue::text(*string).tomlText();
            return std::nullopt;
        case Kind::integer:
            if (integer) return std::to_string(*integer);
            // The cast drops the fraction, so 3.7 becomes 3 and -3.7 becomes -3. NaN, infinity and
            // sizes near the 64-bit limit (about 9.22e18) are refused first, because casting a
            // double that does not fit is undefined.
            if (number && std::isfinite(*number) && std::abs(*number) < 9e18)
                return std::to_string(static_cast<std::int64_t>(*number));
            return std::nullopt;
        case Kind::boolean:
            if (boolean) return *boolean ? "true" : "false";
            // A flag stored as an integer counts too: 0 is false, any other number true.
            if (integer) return *integer != 0 ? "true" : "false";
            return std::nullopt;
    }
    return std::nullopt;
}

// Text is a wrapper type, so its string is taken out; the other payload types convert to a user
// defaults value as they are.
OmbryDefaults::UserDefaults::Value defaultsValueOf(const OmbryLibrary::ConfigurationValue& value) {
    return std::visit(
        [](const auto& payload) -> OmbryDefaults::UserDefaults::Value {
            if constexpr (std::is_same_v<std::decay_t<decltype(payload)>,
                                         OmbryLibrary::ConfigurationValue::Text>)
                return payload.value;
            else
                return payload;
        },
        value.payload);
}

}  // namespace

std::filesystem::path AppConfiguration::fileURL() {
    return configurationFilePath();
}

// The callback holds its own copy of the path and nothing of the configuration, so the constructor
// can build it before the other members exist.
std::function<void(const std::string&)> AppConfiguration::modalStatusAlert(
    const std::filesystem::path& url) {
    return [url](const std::string& message) {
        QMessageBox alert;
        alert.setText(QStringLiteral("Ombry configuration"));
        alert.setInformativeText(QString::fromStdString(message));
        auto* close = alert.addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
        auto* open = alert.addButton(QStringLiteral("Open Configuration"), QMessageBox::ActionRole);
        alert.setDefaultButton(close);
        alert.exec();
        // Only the second button opens the file; closing the box in another way does nothing more.
        if (alert.clickedButton() == open)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(url.string())));
    };
}

OmbryDefaults::UserDefaults& AppConfiguration::defaults() const {
    return options_.defaults ? *options_.defaults : AppDefaults::shared();
}

void AppConfiguration::setErrorMessage(std::optional<std::string> message) {
    // Setting the same message again emits nothing, so a repeated failure does not wake the
    // listeners of changed().
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    Q_EMIT changed();
}

void AppConfiguration::fail(const std::exception& error) {
    setErrorMessage(std::string(error.what()));
}

// Looks for a system error number in the two exception types that carry one. Without one (cause
// stays 0) the exception's own sentence is used; otherwise the text names the folder and the
// cause.
std::string AppConfiguration::writeFailureText(const std::exception& error) const {
    int cause = 0;
    if (const auto* document = dynamic_cast<const OmbryLibrary::EditorDocument::Failure*>(&error))
        cause = document->error();
    else if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        cause = system->code().value();
    if (cause == 0) return error.what();
    return OmbryCommon::unsavedText("The settings", file_.url().parent_path(), cause,
                                    "The file is unchanged and the settings stay as they were.");
}

// Migration, loading and applying share one try: when migration throws, nothing is loaded and the
// values stay as they were, with the message set.
void AppConfiguration::start() {
    if (options_.appliesNativeSettings && options_.isTestHost) return;
    try {
        struct stat info {};
        // lstat does not follow links, so a settings file that is a dangling symbolic link counts
        // as present and is not migrated over. Errors other than ENOENT also skip migration and
        // leave it to load() to report the trouble.
        if (options_.appliesNativeSettings && ::lstat(file_.url().c_str(), &info) != 0 &&
            errno == ENOENT)
            migrate();
        apply(file_.load());
    } catch (const std::exception& error) {
        fail(error);
    }
    // Reached after a failure as well, so that correcting the file later is noticed and applied.
    startWatching();
}

void AppConfiguration::migrate() {
    ConfigurationValues migrated;
    // Collects all legacy values before touching the disk: an exception while parsing one leaves
    // neither a folder nor a file behind.
    for (auto key : ConfigurationKey::allCases()) {
        const auto text = legacyText(defaults(), key);
        if (text) migrated.set(key.parseValue(*text), key);
    }
    ConfigurationFile::createFolder(file_.url().parent_path());
    auto document = file_.readDocument();
    // start() saw no file, so text here means that one appeared in the meantime; throwing keeps it
    // from being overwritten.
    if (!document.text().empty()) throw ConfigurationError::ambiguousEdit();
    document.save(ConfigurationFile::initialText(migrated.values));
}

void AppConfiguration::apply(const ConfigurationValues& values) {
    // Comes first because the remapper throws when it refuses the bindings: at this point the
    // values, message, appearance, user defaults and panes are all still untouched.
    applyKeyBindings(values.keyBindings);
    values_ = values;
    errorMessage_.reset();
    // Gives an empty string when the key's value is not of the text kind.
    const auto text = [&](ConfigurationKey key) {
        const ConfigurationValue value = values.value(key);
        const auto* payload = std::get_if<ConfigurationValue::Text>(&value.payload);
        return payload ? payload->value : std::string();
    };
    // A family that cannot be used falls back to the terminal's own font, so the file draws the
    // same before and after a restart; a theme that cannot be used leaves the colours as they
    // are. Either way its sentence says so.
    PaneAppearance next = PaneAppearance::resolve(
        text(ConfigurationKey::fontFamily), text(ConfigurationKey::colorTheme),
        file_.url().parent_path() / PaneAppearance::themesFolderName,
        TermRender::SystemFonts::shared());
    if (!next.themeProblem.isEmpty()) next.colors = appearance_.colors;
    appearance_ = std::move(next);
    writeFailed_ = false;
    // Emitted before the mirroring below: a directly connected slot sees the new values and
    // appearance, but the user defaults and the panes still hold the old settings.
    Q_EMIT changed();
    if (!options_.appliesNativeSettings) return;
    // Must precede the next two steps, since both the history switch and applyToPanes() read their
    // settings back from the user defaults.
    mirrorIntoDefaults(values);
    if (historyRecording) historyRecording(defaults().boolean("history.enabled").value_or(true));
    applyToPanes();
}

// Without a remapper the active bindings deliberately stay behind values_;
// installShortcutRemapper() uses that difference to catch up. They are updated only after the
// remapper returned, so they name what the menu really has.
void AppConfiguration::applyKeyBindings(const KeyBindings& bindings) {
    if (!shortcutRemapper_) return;
    (*shortcutRemapper_)(bindings);
    activeKeyBindings_ = bindings;
}

// Tries the remapper with the bindings already active and keeps it only if that succeeds. If
// start() ran before the menu existed and loaded two bindings, values_ holds both while the active
// list is still empty, so the second step applies them here. When that step fails the remapper
// stays installed and the old bindings stay active.
void AppConfiguration::installShortcutRemapper(ShortcutRemapper remapper) {
    try {
        remapper(activeKeyBindings_);
    } catch (const std::exception& error) {
        fail(error);
        return;
    }
    shortcutRemapper_ = std::move(remapper);
    if (values_.keyBindings == activeKeyBindings_) return;
    try {
        applyKeyBindings(values_.keyBindings);
    } catch (const std::exception& error) {
        fail(error);
    }
}

// Asks for a value for every key, not just those the file names, and hands them over in a single
// set().
void AppConfiguration::mirrorIntoDefaults(const ConfigurationValues& values) {
    std::map<std::string, OmbryDefaults::UserDefaults::Value> mirrored;
    for (auto key : ConfigurationKey::allCases())
        mirrored.emplace(std::string(key.defaultsKey()), defaultsValueOf(values.value(key)));
    defaults().set(mirrored);
}

void AppConfiguration::applyToPanes() {
    // Read from the user defaults, not from values_, so mirrorIntoDefaults() has to run before
    // this method.
    const double fontSize = defaults().number("fontSize").value_or(fallbackFontSize);
    const bool bidi = defaults().boolean("bidi").value_or(true);
    const bool copyOnSelect = defaults().boolean("copyOnSelect").value_or(false);
    const auto option = values_.value(ConfigurationKey::optionAsMeta);
    const auto* word = std::get_if<std::string>(&option.payload);
    // A missing or unknown word means both Option keys act as Meta.
    const auto optionMode =
        word ? TermView::optionMetaModeFromRawValue(*word).value_or(TermView::OptionMetaMode::both)
             : TermView::OptionMetaMode::both;
    if (!options_.panes) return;
    // The title-bar mode may have changed.
    options_.panes->refreshPaneChrome();
    for (PaneControls* pane : options_.panes->all()) {
        auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
        if (!surface) continue;
        surface->setFontSize(fontSize);
        appearance_.applyTo(*surface);
        surface->surfaceSession()->setBidiEnabled(bidi);
        surface->redrawAll();
        surface->setOptionMetaMode(optionMode);
        // A private pane does not copy on select even when the setting is on: with copyOnSelect
        // true and isPrivate true the pane gets false.
        const bool isPrivate = pane->session().privacyState().stamp().isPrivate;
        surface->setCopiesOnSelect(!isPrivate && copyOnSelect);
    }
}

void AppConfiguration::setValue(const ConfigurationValue& value, ConfigurationKey key,
                                bool alertOnFailure) {
    if (options_.appliesNativeSettings && options_.isTestHost) return;
    // Writing and applying are tried separately: a failed write leaves the file alone and gets the
    // detailed sentence, while a failure after it means the file has already changed but could not
    // be applied.
    try {
        file_.set(value, key);
    } catch (const std::exception& error) {
        setErrorMessage(writeFailureText(error));
        writeFailed_ = true;
        if (alertOnFailure) showStatusAlert();
        return;
    }
    try {
        // Overtakes reloads still on the pool: one started as revision 4 is dropped by
        // finishReload() once this write makes it 5. The watch then reports the write itself as
        // revision 6, which normally finds equal values and applies nothing.
        ++revision_;
        apply(file_.load());
    } catch (const std::exception& error) {
        fail(error);
        if (alertOnFailure) showStatusAlert();
    }
}

void AppConfiguration::showStatusAlert() {
    // Shows whatever message was set last, so callers set it first.
    if (statusAlert && errorMessage_) statusAlert(*errorMessage_);
}

}  // namespace Ombry
