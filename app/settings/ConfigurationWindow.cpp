/*
 * Builds one row per settings key and keeps each row in step with the configuration through a
 * refresh function stored beside its widget. A user's change goes from the control to write and on
 * to the configuration; the control is then set again from the configuration, so a refused or
 * adjusted value does not linger on screen. The configuration's changed signal refreshes all rows
 * the same way. Searching only hides and shows rows and boxes that were built in the constructor,
 * matched by position with the section table.
 */
#include "app/settings/ConfigurationWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "app/settings/AppConfiguration.h"
#include "app/settings/ConfigurationSection.h"
#include "app/settings/RetentionSetting.h"
#include "TermRender/fonts/SystemFonts.h"
#include "app/settings/PaneAppearance.h"

namespace Ombry {

namespace {

using Key = OmbryLibrary::ConfigurationKey;
using Value = OmbryLibrary::ConfigurationValue;

// The literals are read as UTF-8 because some hold characters outside ASCII, such as “…” and curly
// quotes.
QString configurationText(const char* text) {
    return ConfigurationSection::localized(QString::fromUtf8(text));
}

constexpr int stepperWidth = 80;

// The font size with 0 to 2 fraction digits in the user's locale ("13", "13.5").
class FontSizeStepper final : public QDoubleSpinBox {
  public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override {
        // Two digits are written first and then trimmed: 13.5 gives “13.50” and then “13.5”, while
        // 10 gives “10.00”, “10.” and then “10”. The decimal point stops the loop, so the zero
        // that belongs to 10 stays.
        QString text = locale().toString(value, 'f', 2);
        const QString point = locale().decimalPoint();
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(point)) text.chop(point.size());
        }
        return text;
    }
};

// A row of the form: the title on the left, the control added after it on the right.
QHBoxLayout* labelledRow(const QString& title, QWidget*& row, QWidget* parent) {
    // The new widget goes back through the reference parameter, since the caller needs both it and
    // the returned layout. The label's stretch of 1 takes the spare width and pushes the control
    // to the right edge.
    row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, row), 1);
    return layout;
}

// A payload of another type counts as false instead of throwing, as std::get would.
bool isTrue(const Value& value) {
    const auto* flag = std::get_if<bool>(&value.payload);
    return flag && *flag;
}

bool defaultConfirmHistoryImport() {
    QMessageBox alert;
    alert.setText(configurationText("Import shell history on the next launch?"));
    alert.setInformativeText(configurationText(
        "Existing commands from your shell history will be added to Ombry’s local history."));
    auto* cancel = alert.addButton(configurationText("Cancel"), QMessageBox::RejectRole);
    auto* import =
        alert.addButton(configurationText("Import Shell History"), QMessageBox::AcceptRole);
    // Cancel is the default button, so pressing Return does not start an import.
    alert.setDefaultButton(cancel);
    alert.exec();
    // Only a click on the import button counts as consent; closing the box in another way gives
    // false.
    return alert.clickedButton() == import;
}

}  // namespace

// The refresh comes first so that things which change without a signal, such as the theme files in
// the folder or the notification status, are read again each time the window is brought up.
void ConfigurationWindow::showWindow() {
    refresh();
    show();
    raise();
    activateWindow();
}

ConfigurationWindow::ConfigurationWindow(AppConfiguration& configuration)
    : QWidget(nullptr, Qt::Window),
      confirmHistoryImport(defaultConfirmHistoryImport),
      configuration_(configuration) {
    setWindowTitle(configurationText("Settings"));
    // These are the class's own constants, which hide QWidget::width() and height() inside this
    // class.
    resize(width, height);
    setMinimumSize(minimumWidth, minimumHeight);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(0, 20, 0, 0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(configurationText("Search settings"));
    search_->setAccessibleName(configurationText("Search settings"));
    search_->setClearButtonEnabled(true);
    auto* open = new QPushButton(configurationText("Open Configuration File"), this);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    header->addWidget(search_, 1);
    header->addWidget(open);
    layout->addLayout(header);

    warning_ = new QLabel(this);
    warning_->setWordWrap(true);
    warning_->setContentsMargins(20, 0, 20, 0);
    // Plain text keeps Qt from guessing that a message is rich text. This matters most for the
    // detail line below, whose error text could contain characters such as “<”.
    warning_->setTextFormat(Qt::PlainText);
    warning_->setText(QStringLiteral("⚠ ") +
                      configurationText("The configuration could not be read or saved. Ombry is "
                                        "using the last valid settings."));
    layout->addWidget(warning_);
    // What failed, in the error's own words: a write names the folder and the cause.
    warningDetail_ = new QLabel(this);
    warningDetail_->setWordWrap(true);
    warningDetail_->setContentsMargins(20, 0, 20, 0);
    warningDetail_->setTextFormat(Qt::PlainText);
    warningDetail_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(warningDetail_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll_);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 0, 20, 20);
    // Rows are made once for every listed key and are never rebuilt. sections_ must get one entry
    // per section in table order, because filter uses the same index for both.
    for (const auto& section : ConfigurationSection::all()) {
        Section built{new QGroupBox(ConfigurationSection::localized(section.title), form), {}};
        auto* rows = new QVBoxLayout(built.box);
        for (auto key : section.keys) {
            built.rows.push_back(makeRow(key, built.box));
            rows->addWidget(built.rows.back().widget);
        }
        formLayout->addWidget(built.box);
        // Moving the section is harmless to the rows: their refresh functions hold pointers to
        // widgets, not to the Section or Row.
        sections_.push_back(std::move(built));
    }
    formLayout->addStretch();
    scroll_->setWidget(form);
    layout->addWidget(scroll_, 1);

    noResults_ = new QLabel(this);
    noResults_->setAlignment(Qt::AlignCenter);
    noResults_->setWordWrap(true);
    // This label and the scroll area both have stretch 1, but filter shows just one of them at a
    // time, so whichever is visible fills the space below the header.
    layout->addWidget(noResults_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    connect(open, &QPushButton::clicked, this, [this] { openConfigurationFile(); });
    connect(&configuration_, &AppConfiguration::changed, this, [this] { refresh(); });
    // Both calls need the finished rows and labels. refresh puts the first values into the
    // controls and settles the warning lines, and filter, with the search still empty, hides the
    // “No Results” label.
    refresh();
    filter();
    // Centres the window in the area left free by panels. With 1920 by 1040 free at the origin,
    // the centre is (959, 519); the window's own centre is (309, 279), so it moves to (650, 240).
    // Without a screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Makes the control for one key, mostly by the kind of its value. Each control carries the key's
// raw path as its object name, which is how control finds it later. The returned refresh reads the
// configuration anew each time and must be callable, since the window's refresh runs it without a
// check.
ConfigurationWindow::Row ConfigurationWindow::makeRow(Key key, QWidget* parent) {
    const QString title = ConfigurationSection::localized(ConfigurationSection::titleOf(key));
    const QString name =
        QString::fromUtf8(key.rawValue().data(), static_cast<qsizetype>(key.rawValue().size()));
    // Reads the value at the time of the call. The lambda outlives this method inside the row, so
    // it captures the key by copy.
    const auto current = [this, key] { return configuration_.values().value(key); };

    // These keys are handled before the switch because their rows differ from the plain control
    // for their kind.
    if (key == Key::fontFamily || key == Key::colorTheme) return appearanceRow(key, title, parent);
    if (key == Key::predictionLocalModel) {
        QWidget* row = nullptr;
        auto* layout = labelledRow(title, row, parent);
        auto* manage = new QPushButton(configurationText("Manage…"), row);
        manage->setObjectName(name);
        manage->setAccessibleName(configurationText("Manage the on-device prediction model"));
        layout->addWidget(manage);
        // The callback is looked up at the click, not here, so it can be set after the window has
        // been constructed.
        connect(manage, &QPushButton::clicked, this, [this] {
            if (manageLocalModel) manageLocalModel();
        });
        // The row shows no value, so its refresh does nothing.
        return {key, row, [] {}};
    }
    switch (key.kind()) {
        case Value::Kind::boolean: {
            auto* box = new QCheckBox(title, parent);
            box->setObjectName(name);
            auto refresh = [box, current] {
                // setChecked would otherwise emit toggled, and a mere refresh would then write a
                // setting or ask a question.
                const QSignalBlocker quiet(box);
                box->setChecked(isTrue(current()));
            };
            // Turning on the history import asks first; if the answer is no, nothing is written
            // and the refresh unticks the box again. Turning it off writes false without asking.
            // For notification content the new state is not written here: the application's own
            // toggle decides, and the refresh then shows the outcome.
            connect(box, &QCheckBox::toggled, this, [this, key, refresh](bool on) {
                if (key == Key::historyImport && on) {
                    if (confirmHistoryImport && confirmHistoryImport())
                        write(Value::boolean(true), key);
                } else if (key == Key::notificationContent) {
                    if (toggleNotificationContent) toggleNotificationContent();
                } else {
                    write(Value::boolean(on), key);
                }
                refresh();
            });
            if (key == Key::notificationContent) return notificationRow(key, box, refresh);
            return {key, box, refresh};
        }
        case Value::Kind::number: {
            QWidget* row = nullptr;
            auto* layout = labelledRow(title, row, parent);
            auto* stepper = new FontSizeStepper(row);
            stepper->setObjectName(name);
            stepper->setAccessibleName(title);
            stepper->setRange(Key::minimumFontSize, Key::maximumFontSize);
            stepper->setSingleStep(fontSizeStep);
            stepper->setDecimals(2);
            // Without this, each keystroke could count as a new size, so typing “13.5” would write
            // values on the way. Now valueChanged waits until Return is pressed or the field loses
            // focus.
            stepper->setKeyboardTracking(false);
            stepper->setMinimumWidth(stepperWidth);
            layout->addWidget(stepper);
            auto refresh = [stepper, current] {
                // setValue emits valueChanged when the number differs, which would write back the
                // value just read.
                const QSignalBlocker quiet(stepper);
                // std::get throws if the payload holds another type, so this relies on a number
                // key yielding a double.
                stepper->setValue(std::get<double>(current().payload));
            };
            connect(stepper, &QDoubleSpinBox::valueChanged, this,
                    [this, key, refresh](double size) {
                        write(Value::number(size), key);
                        refresh();
                    });
            return {key, row, refresh};
        }
        case Value::Kind::choice: {
            QWidget* row = nullptr;
            auto* layout = labelledRow(title, row, parent);
            auto* picker = new QComboBox(row);
            picker->setObjectName(name);
            picker->setAccessibleName(title);
            // Each item shows the translated title but carries the raw word as its data. The user
            // sees “Left Alt” while “left” is what gets written and looked up.
            for (const auto& word : key.choices()) {
                const auto raw = QString::fromStdString(word);
                picker->addItem(ConfigurationSection::choiceTitle(raw), raw);
            }
            layout->addWidget(picker);
            auto refresh = [picker, current] {
                const QSignalBlocker quiet(picker);
                // A word that is not among the choices gives index -1, which leaves the picker
                // with nothing selected.
                picker->setCurrentIndex(picker->findData(
                    QString::fromStdString(std::get<std::string>(current().payload))));
            };
            // activated comes only from the user's choice, not from setCurrentIndex, and it also
            // fires when the same item is picked again.
            connect(picker, &QComboBox::activated, this, [this, key, picker, refresh](int index) {
                write(Value::choice(picker->itemData(index).toString().toStdString()), key);
                refresh();
            });
            return {key, row, refresh};
        }
        case Value::Kind::integer: {
            QWidget* row = nullptr;
            auto* layout = labelledRow(title, row, parent);
            // This control takes its starting value and a function to call with the chosen days,
            // in place of a signal connection. That function only writes; the control is brought
            // up to date by the row's refresh.
            auto* retention = new RetentionSetting(
                std::get<std::int64_t>(current().payload),
                [this, key](std::int64_t days) { write(Value::integer(days), key); }, row);
            retention->setObjectName(name);
            layout->addWidget(retention);
            auto refresh = [retention, current] {
                const auto days = std::get<std::int64_t>(current().payload);
                // The control is set only when its number differs, so a refresh that brings no
                // change leaves it untouched.
                if (days != retention->current()) retention->setCurrent(days);
            };
            return {key, row, refresh};
        }
        case Value::Kind::text: {
            QWidget* row = nullptr;
            auto* layout = labelledRow(title, row, parent);
            auto* field = new QLineEdit(row);
            field->setObjectName(name);
            field->setAccessibleName(title);
            field->setClearButtonEnabled(true);
            field->setMinimumWidth(textFieldWidth);
            layout->addWidget(field);
            auto refresh = [field, current] {
                const QSignalBlocker quiet(field);
                field->setText(QString::fromStdString(
                    std::get<Value::Text>(current().payload).value));
            };
            // editingFinished comes on Return or when the field loses focus, so a half-typed text
            // is not written at every keystroke.
            connect(field, &QLineEdit::editingFinished, this, [this, key, field, refresh] {
                write(Value::text(field->text().toStdString()), key);
                refresh();
            });
            return {key, row, refresh};
        }
    }
    // A key of a kind not handled above still gets an empty widget, because the layout and filter
    // use the row's widget without a null check.
    return {key, new QWidget(parent), [] {}};
}

// The label and picker share the first line, with the status text beneath. The picker is filled by
// the row's refresh, not here, so it stays empty until the constructor's first refresh.
ConfigurationWindow::Row ConfigurationWindow::appearanceRow(Key key, const QString& title,
                                                         QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* line = nullptr;
    auto* layout = labelledRow(title, line, row);
    column->addWidget(line);
    auto* picker = new QComboBox(line);
    picker->setObjectName(
        QString::fromUtf8(key.rawValue().data(), static_cast<qsizetype>(key.rawValue().size())));
    picker->setAccessibleName(title);
    picker->setMinimumWidth(textFieldWidth);
    layout->addWidget(picker);
    auto* status = new QLabel(row);
    status->setObjectName(picker->objectName() + QStringLiteral(".status"));
    status->setWordWrap(true);
    status->setTextFormat(Qt::PlainText);
    status->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(status);

    const bool font = key == Key::fontFamily;
    // Runs anew at each refresh, so a theme file added to the folder beside the configuration file
    // appears the next time. The font list comes from the shared system fonts.
    const auto choices = [this, font] {
        if (font) return TermRender::SystemFonts::shared().monospacedFamilies();
        return PaneAppearance::themeNames(configuration_.file().url().parent_path() /
                                          PaneAppearance::themesFolderName);
    };
    auto refresh = [this, key, picker, status, font, choices] {
        // Clearing and refilling changes the current index several times; the blocker keeps those
        // steps from sending signals.
        const QSignalBlocker quiet(picker);
        const Value value = configuration_.values().value(key);
        const auto* setting = std::get_if<Value::Text>(&value.payload);
        const QString current = setting ? QString::fromStdString(setting->value) : QString();
        picker->clear();
        // The first item carries an empty string, the same as a setting that was never chosen.
        // Picking it writes an empty text and so returns to the default.
        picker->addItem(font ? configurationText("The terminal’s own font")
                             : configurationText("Built-in colors"),
                        QString());
        for (const auto& choice : choices()) {
            const QString name = QString::fromStdString(choice);
            picker->addItem(name, name);
        }
        // A value that is not in the list, such as a font since removed, is added as its own item.
        // The picker then still shows what is set, and the status line can say why it has no
        // effect.
        if (picker->findData(current) < 0) picker->addItem(current, current);
        picker->setCurrentIndex(picker->findData(current));
        const auto& appearance = configuration_.appearance();
        QString text = font ? appearance.fontProblem : appearance.themeProblem;
        // A count of 1 means that only “Built-in colors” is listed: no theme file was found and no
        // other theme is set. The hint about the folder then takes the place of a problem text.
        if (!font && text.isEmpty() && picker->count() == 1) {
            const auto folder =
                configuration_.file().url().parent_path() / PaneAppearance::themesFolderName;
            text = configurationText("Theme files you put in %1 are listed here.")
                       .arg(QString::fromStdString(folder.string()));
        }
        status->setText(text);
        status->setVisible(!text.isEmpty());
    };
    connect(picker, &QComboBox::activated, this, [this, key, picker, refresh](int index) {
        // The item's data is read before the write, because a refresh clears the picker and index
        // would no longer be certain to mean the same item.
        write(Value::text(picker->itemData(index).toString().toStdString()), key);
        refresh();
    });
    return {key, row, refresh};
}

// All rows write through here. The last argument turns the alert off; refresh shows a failure in
// the window's warning lines instead.
void ConfigurationWindow::write(const Value& value, Key key) {
    configuration_.setValue(value, key, false);
}

ConfigurationWindow::Row ConfigurationWindow::notificationRow(Key key, QWidget* box,
                                                           std::function<void()> refreshBox) {
    // The box's parent must be read before the box is moved into the new row, which takes its
    // former place in the section.
    auto* row = new QWidget(box->parentWidget());
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box->setParent(row);
    layout->addWidget(box);
    auto* status = new QLabel(row);
    status->setObjectName(QStringLiteral("notificationStatus"));
    status->setWordWrap(true);
    status->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(status);
    // Wraps the box's own refresh, so one call updates both the tick and the reason. An unset
    // callback gives an empty text, which hides the label and leaves no gap.
    auto refresh = [this, status, refreshBox = std::move(refreshBox)] {
        refreshBox();
        const QString reason = notificationStatus ? notificationStatus() : QString();
        status->setText(reason);
        status->setVisible(!reason.isEmpty());
    };
    return {key, row, refresh};
}

void ConfigurationWindow::refresh() {
    const auto& failure = configuration_.errorMessage();
    // The warning and its detail follow the error in both directions, so they disappear at the
    // first refresh after it is cleared.
    warning_->setVisible(failure.has_value());
    warningDetail_->setText(failure ? QString::fromStdString(*failure) : QString());
    warningDetail_->setVisible(failure.has_value());
    for (auto& section : sections_)
        for (auto& row : section.rows) row.refresh();
}

// Hides every row whose key the section's search did not return, and the whole box when none is
// left. It changes visibility only, so hidden controls keep their values and are still refreshed.
void ConfigurationWindow::filter() {
    bool anyShown = false;
    const auto& definitions = ConfigurationSection::all();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        const auto shown = definitions[index].visibleKeys(search_->text());
        for (auto& row : sections_[index].rows)
            row.widget->setVisible(std::find(shown.begin(), shown.end(), row.key) != shown.end());
        sections_[index].box->setVisible(!shown.empty());
        anyShown = anyShown || !shown.empty();
    }
    scroll_->setVisible(anyShown);
    noResults_->setVisible(!anyShown);
    noResults_->setText(configurationText("No Results for “%1”").arg(search_->text()));
}

void ConfigurationWindow::openConfigurationFile() {
    const auto& url = configuration_.file().url();
    std::error_code error;
    // The error_code overload does not throw. When the file does not exist or cannot be checked,
    // the click does nothing.
    if (!std::filesystem::exists(url, error)) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(url.string())));
}

// Searches all descendants by object name and gives null for a key without a row, such as the
// suggestion switch outside the QA profile.
QWidget* ConfigurationWindow::control(Key key) const {
    return findChild<QWidget*>(
        QString::fromUtf8(key.rawValue().data(), static_cast<qsizetype>(key.rawValue().size())));
}

QStringList ConfigurationWindow::visibleSectionTitles() const {
    QStringList titles;
    for (const auto& section : sections_)
        if (!section.box->isHidden()) titles.append(section.box->title());
    return titles;
}

std::vector<Key> ConfigurationWindow::visibleKeys() const {
    std::vector<Key> keys;
    for (const auto& section : sections_)
        for (const auto& row : section.rows)
            if (!section.box->isHidden() && !row.widget->isHidden()) keys.push_back(row.key);
    return keys;
}

}  // namespace Ombry
