/*
 * Drives the real settings window and the auto-fold panel through their widgets, then checks both
 * what the widgets show and what was stored. The first test edits a settings file through the
 * configuration object and also rewrites that file from outside, so changes are followed in both
 * directions. The second goes through user defaults and the current fold policy instead. Each test
 * is one long scenario in which later steps build on the values earlier steps left, so steps
 * cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "TermSession/session/AutoFoldSettings.h"
#include "app/profile/AppValidationProfile.h"
#include "app/settings/AutoFoldSettingsPanel.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/settings/RetentionSetting.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "platform/defaults/UserDefaults.h"

using Ombry::ConfigurationWindow;
using Ombry::Testing::spinUntil;
using OmbryLibrary::ConfigurationKey;
using OmbryLibrary::ConfigurationValue;

namespace {

// Spins the event loop for 200 ms first so that pending layout and painting are done before the
// grab. A picture that cannot be saved fails the test but does not stop it.
void screenshot(QWidget& widget, const char* name) {
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    QDir().mkpath(OMBRY_TEST_PICTURES);
    EXPECT_TRUE(
        widget.grab().save((QString::fromUtf8(OMBRY_TEST_PICTURES) + QStringLiteral("/%1.png"))
                               .arg(QLatin1String(name))));
}

template <typename Control>
Control* controlOf(ConfigurationWindow& window, ConfigurationKey key) {
    // The cast gives null both when the key has no row and when its control is of another type.
    // The check is an EXPECT because ASSERT macros work only in functions that return void.
    auto* control = qobject_cast<Control*>(window.control(key));
    EXPECT_NE(control, nullptr) << key.rawValue();
    return control;
}

}  // namespace

TEST(ConfigurationWindowTest, SearchAndRowsWriteTheFile) {
    Ombry::Testing::qtApp();
    Ombry::Testing::SettingsFolder settings;
    // The file starts with two comments and a single key, so the exact comparison after the first
    // click can show that only the value changed.
    settings.write("# my settings\n[terminal]\nbidi = true # keep\n");
    auto configuration = settings.configuration();
    configuration->start();
    ConfigurationWindow window(*configuration);
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Settings");
    // Every key has its row but the inline suggestions' switch, which only the isolated QA
    // profile (the one place suggestions are drawn) offers.
    const std::size_t rows =
        ConfigurationKey::count - (Ombry::AppValidationProfile::active() ? 0 : 1);
    EXPECT_EQ(window.visibleKeys().size(), rows);
    if (!Ombry::AppValidationProfile::active()) {
        EXPECT_EQ(window.control(ConfigurationKey::predictionEnabled), nullptr);
    }
    EXPECT_TRUE(window.warningLine()->isHidden());
    screenshot(window, "settings-window");

    QTest::keyClicks(window.searchField(), "copy");
    EXPECT_EQ(window.visibleSectionTitles(), QStringList{"Terminal"});
    EXPECT_EQ(window.visibleKeys(), std::vector<ConfigurationKey>{ConfigurationKey::copyOnSelect});
    screenshot(window, "settings-search-copy");
    // setText replaces the whole query, while keyClicks would have added to the "copy" already in
    // the field.
    window.searchField()->setText("remoteClipboardWrites");
    EXPECT_FALSE(window.noResultsView()->isHidden());
    EXPECT_TRUE(window.visibleKeys().empty());
    screenshot(window, "settings-search-no-results");
    window.searchField()->setText("history");
    EXPECT_EQ(window.visibleSectionTitles(), QStringList{"History"});
    // A query of blanks alone counts as no query, so the full set of rows comes back.
    window.searchField()->setText("   ");
    EXPECT_EQ(window.visibleKeys().size(), rows);

    // Each kind of row writes through the configuration, keeping the file's comments.
    controlOf<QCheckBox>(window, ConfigurationKey::bidi)->click();
    EXPECT_EQ(settings.contents(), "# my settings\n[terminal]\nbidi = false # keep\n");
    auto* stepper = controlOf<QDoubleSpinBox>(window, ConfigurationKey::fontSize);
    // The file sets no font size, so this is the default. One step adds 0.5, giving 13.5.
    EXPECT_EQ(stepper->text(), "13");
    stepper->stepUp();
    EXPECT_EQ(configuration->values().value(ConfigurationKey::fontSize),
              ConfigurationValue::number(13.5));
    EXPECT_EQ(stepper->text(), stepper->locale().toString(13.5));  // "13,5" in German
    EXPECT_NE(settings.contents().find("size = 13.5\n"), std::string::npos);
    auto* picker = controlOf<QComboBox>(window, ConfigurationKey::paneTitleBar);
    EXPECT_EQ(picker->count(), 3);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the signal is emitted by hand on the next line.
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    EXPECT_NE(settings.contents().find("title_bar = \"never\""), std::string::npos);
    EXPECT_EQ(picker->currentText(), "Never");

    // The own model file: written escaped; a relative path is refused and shows the warning.
    auto* modelFile = controlOf<QLineEdit>(window, ConfigurationKey::predictionLocalModelFile);
    // The quotes and the # are there to strain the writer: quotes must be escaped, and a # inside
    // the string must not start a comment. As setText does not emit editingFinished, the test
    // does.
    modelFile->setText("/models/my \"q\" #1.gguf");
    Q_EMIT modelFile->editingFinished();
    EXPECT_NE(settings.contents().find("local_model_file = \"/models/my \\\"q\\\" #1.gguf\"\n"),
              std::string::npos);
    EXPECT_EQ(modelFile->text(), "/models/my \"q\" #1.gguf");
    const auto beforeRelative = settings.contents();
    modelFile->setText("models/q.gguf");
    Q_EMIT modelFile->editingFinished();
    EXPECT_EQ(settings.contents(), beforeRelative);
    EXPECT_FALSE(window.warningLine()->isHidden());
    // Under the line, the error in its own words.
    ASSERT_TRUE(configuration->errorMessage());
    EXPECT_FALSE(window.warningDetail()->isHidden());
    EXPECT_EQ(window.warningDetail()->text().toStdString(), *configuration->errorMessage());
    // A refused entry is also taken out of the field, which returns to the last accepted path.
    EXPECT_EQ(modelFile->text(), "/models/my \"q\" #1.gguf");
    modelFile->setText("/models/other.gguf");
    Q_EMIT modelFile->editingFinished();
    EXPECT_NE(settings.contents().find("local_model_file = \"/models/other.gguf\"\n"),
              std::string::npos);
    EXPECT_TRUE(window.warningLine()->isHidden());
    EXPECT_TRUE(window.warningDetail()->isHidden());

    // Retention: only allowed, different numbers save.
    auto* retention =
        controlOf<Ombry::RetentionSetting>(window, ConfigurationKey::historyRetention);
    // 0 and 3651 are out of range, "ten" and the empty text are not numbers, and 90 is refused
    // because it is already in force.
    for (const char* refused : {"0", "3651", "90", "ten", ""}) {
        retention->field()->setText(refused);
        EXPECT_FALSE(retention->saveButton()->isEnabled()) << refused;
        // Return is pressed as well, since it must not get past the disabled button.
        QTest::keyClick(retention->field(), Qt::Key_Return);
    }
    EXPECT_EQ(settings.contents().find("retention_days"), std::string::npos);
    retention->field()->setText("30");
    ASSERT_TRUE(retention->saveButton()->isEnabled());
    retention->saveButton()->click();
    EXPECT_NE(settings.contents().find("retention_days = 30\n"), std::string::npos);
    EXPECT_EQ(retention->field()->text(), "30");

    // Shell-history import asks first; "Cancel" writes nothing.
    bool confirm = false;
    // Stands in for the question to the user. It captures confirm by reference, so changing the
    // variable later changes the answer.
    window.confirmHistoryImport = [&] { return confirm; };
    auto* import = controlOf<QCheckBox>(window, ConfigurationKey::historyImport);
    const auto before = settings.contents();
    import->click();
    EXPECT_EQ(settings.contents(), before);
    // The click has already ticked the box, so a refusal has to untick it again.
    EXPECT_FALSE(import->isChecked());
    confirm = true;
    import->click();
    EXPECT_NE(settings.contents().find("import_shell_history = true\n"), std::string::npos);
    EXPECT_TRUE(import->isChecked());

    // A file that no longer reads shows the warning; the controls keep the last valid values.
    settings.write("[font]\nsize = 1000.0\n");
    // The file was changed outside the window, so the test must wait for the change to be noticed
    // before it looks at the controls.
    ASSERT_TRUE(spinUntil([&] { return !window.warningLine()->isHidden(); }));
    EXPECT_EQ(stepper->text(), stepper->locale().toString(13.5));
    screenshot(window, "settings-warning");
    settings.write("[font]\nsize = 20.0\n[pane]\ntitle_bar = \"always\"\n");
    ASSERT_TRUE(spinUntil([&] { return window.warningLine()->isHidden(); }));
    EXPECT_EQ(stepper->text(), "20");
    EXPECT_EQ(picker->currentText(), "Always");
    // The stepper stops at its ends.
    settings.write("[font]\nsize = 72.0\n");
    // No warning comes or goes this time, so the wait is on the stepper's own text.
    ASSERT_TRUE(spinUntil([&] { return stepper->text() == "72"; }));
    stepper->stepUp();
    // At the maximum a step changes nothing, and the file is not rewritten.
    EXPECT_EQ(settings.contents(), "[font]\nsize = 72.0\n");
    window.close();
}

TEST(ConfigurationWindowTest, AutoFoldPanelSavesEveryEdit) {
    Ombry::Testing::qtApp();
    Ombry::Testing::SettingsFolder settings;
    auto& defaults = *settings.defaults;
    defaults.registerDefaults(
        {{"autoFold.enabled", true}, {"autoFold.minLines", std::int64_t{80}}});
    // The current policy is shared state, so it is set from this test's defaults before the panel
    // opens.
    TermSession::AutoFoldPolicy::setCurrent(TermSession::AutoFoldPolicy(defaults));

    // The menu item's target makes the panel once and keeps it until it goes.
    auto target = std::make_unique<Ombry::AutoFoldMenuTarget>(&defaults);
    target->open();
    ASSERT_TRUE(target->panel());
    auto& panel = *target->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    target->open();
    EXPECT_EQ(target->panel(), &panel);
    EXPECT_TRUE(panel.enabledBox()->isChecked());
    EXPECT_EQ(panel.timingPicker()->currentIndex(), 0);
    EXPECT_EQ(panel.thresholdField()->text(), "80");
    EXPECT_EQ(panel.stepper()->value(), 80);
    EXPECT_FALSE(panel.failuresBox()->isChecked());
    // No never list was registered, so these 20 entries are the built-in ones.
    EXPECT_EQ(panel.neverField()->text().split(", ").size(), 20);
    EXPECT_TRUE(panel.alwaysField()->text().isEmpty());
    screenshot(panel, "auto-fold-panel");

    panel.stepper()->stepUp();
    // One step adds 50 lines: 80 becomes 130.
    EXPECT_EQ(panel.thresholdField()->text(), "130");
    EXPECT_EQ(defaults.integer("autoFold.minLines"), 130);
    // There is no save button: the edit reaches the stored defaults and the policy in use at once.
    EXPECT_EQ(TermSession::AutoFoldPolicy::current().minLines, 130);

    // Splits at commas, shrinks runs of spaces to one and drops empty pieces, which leaves "git
    // diff" and "less".
    panel.neverField()->setText("git   diff, less,, ,");
    EXPECT_EQ(defaults.stringArray("autoFold.never"),
              (std::vector<std::string>{"git diff", "less"}));
    panel.neverField()->clear();
    // A cleared field is stored as an empty list and does not bring the built-in entries back.
    EXPECT_EQ(defaults.stringArray("autoFold.never"), std::vector<std::string>{});

    panel.thresholdField()->setText("1");
    EXPECT_EQ(defaults.integer("autoFold.minLines"), 1);
    // The field accepts numbers below the stepper's range. The stepper then rests at its minimum,
    // and that must not overwrite the stored 1.
    EXPECT_EQ(panel.stepper()->value(), Ombry::AutoFoldSettingsPanel::stepperMinimum);

    panel.enabledBox()->click();
    EXPECT_EQ(defaults.boolean("autoFold.enabled"), false);
    for (QWidget* control : std::initializer_list<QWidget*>{
             panel.timingPicker(), panel.thresholdField(), panel.stepper(), panel.failuresBox(),
             panel.neverField(), panel.alwaysField()})
        EXPECT_FALSE(control->isEnabled());
    // Switching folding off disables the other controls but keeps their stored values.
    EXPECT_EQ(defaults.integer("autoFold.minLines"), 1);
    screenshot(panel, "auto-fold-panel-off");
    panel.close();
    EXPECT_EQ(target->panel(), &panel) << "closing only hides the panel";
    // The panel is destroyed together with its target, after which the panel reference may no
    // longer be used. The QPointer turns null by itself, so it can still be asked.
    const QPointer<QWidget> kept(&panel);
    target.reset();
    EXPECT_TRUE(kept.isNull()) << "the panel outlived its target";
}
