// The template fill-in's controls.
#include "app/library/LibraryFillInForm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "OmbryLibrary/library/LibraryView.h"

namespace Ombry {

namespace {

using OmbryLibrary::CommandTemplate::Field;
using Kind = OmbryLibrary::CommandTemplate::Kind::Case;

constexpr int padding = 20;
constexpr int spacing = 12;

// An empty result means either that the view holds no value for the field or that the value is
// empty; callers cannot tell the two apart.
QString valueOf(const OmbryLibrary::LibraryView& view, const Field& field) {
    const auto found = view.fieldValues().find(field.name);
    return found == view.fieldValues().end() ? QString() : QString::fromStdString(found->second);
}

}  // namespace

// The controls are built once, from the command the view is filling in at this moment. After that
// each control sends its value to the view under the field's name, and the view keeps the values.
// Nothing here redraws the preview after an edit: that takes a call to refresh() from outside.
LibraryFillInForm::LibraryFillInForm(OmbryLibrary::LibraryView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("libraryFillIn"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A template with many fields scrolls inside the panel.
    auto* scroll = new QScrollArea(this);
    // The body follows the viewport's width, so the preview's word wrap has a width to wrap to,
    // and scrolling starts only when the content is too tall.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    scroll->setWidget(body);
    // setWidget turns the body's background on; the panel's own shows through.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // The view must be filling in a command when the form is made, since the result is
    // dereferenced without a check.
    const auto& command = *view_.filling();
    auto* title = new QLabel(QString::fromStdString(command.title), body);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(spacing);
    int row = 0;
    for (const Field& field : command.fields()) {
        auto* name = new QLabel(QString::fromStdString(field.name), body);
        name->setFixedWidth(nameWidth);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        name->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(name, row, 0);
        // A copy for the handlers below, which outlive the loop's reference to the field.
        const std::string key = field.name;
        QWidget* control = nullptr;
        if (field.kind.kindCase == Kind::choice) {
            auto* picker = new QComboBox(body);
            picker->setAccessibleName(QString::fromStdString(field.name));
            for (const auto& choice : field.choices())
                picker->addItem(QString::fromStdString(choice));
            // A value the view already holds wins over the field's default. The picker is not
            // editable, so setCurrentText only selects a matching choice and leaves the selection
            // alone when there is none.
            const QString current = valueOf(view_, field);
            picker->setCurrentText(current.isEmpty() ? QString::fromStdString(field.defaultValue)
                                                     : current);
            // Emitted only when the user picks an entry, so the preselection above is not sent to
            // the view.
            connect(picker, &QComboBox::textActivated, this, [this, key](const QString& text) {
                view_.setFieldValue(key, text.toStdString());
            });
            picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            control = picker;
            grid->addWidget(picker, row, 1, Qt::AlignLeft);
        } else {
            auto* edit = new QLineEdit(body);
            edit->setObjectName(QStringLiteral("libraryField_") + QString::fromStdString(key));
            edit->setText(valueOf(view_, field));
            // The hint for a field without a default to show: "Path" for a path, the field's own
            // name otherwise.
            const QString fallback =
                field.kind.kindCase == Kind::path ? tr("Path") : QString::fromStdString(field.name);
            // A field "port" with the default "8080" shows 8080 in grey while empty. A secret's
            // default is held back because password echo masks only the entered text; a
            // placeholder would appear in the clear.
            edit->setPlaceholderText(field.kind.kindCase == Kind::secret ||
                                             field.defaultValue.empty()
                                         ? fallback
                                         : QString::fromStdString(field.defaultValue));
            if (field.kind.kindCase == Kind::secret)
                edit->setEchoMode(QLineEdit::Password);
            else
                edit->setFont(mono);
            // textEdited ignores text set by code, so the setText calls in this form do not send a
            // value back to the view.
            connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
                view_.setFieldValue(key, text.toStdString());
            });
            connect(edit, &QLineEdit::returnPressed, this, [this] { view_.insertFilled(); });
            control = edit;
            if (field.kind.kindCase == Kind::path) {
                auto* line = new QHBoxLayout;
                line->addWidget(edit);
                auto* choose = new QPushButton(tr("Choose…"), body);
                choose->setObjectName(QStringLiteral("libraryChoose_") +
                                      QString::fromStdString(key));
                // The view stores the chosen path under the key and the edit then copies it. This
                // relies on choosePath having stored the value before it returns. If the view
                // holds no value for the key, the edit keeps its text.
                connect(choose, &QPushButton::clicked, this, [this, key, edit] {
                    view_.choosePath(key);
                    const auto found = view_.fieldValues().find(key);
                    if (found != view_.fieldValues().end())
                        edit->setText(QString::fromStdString(found->second));
                });
                line->addWidget(choose);
                grid->addLayout(line, row, 1);
            } else {
                grid->addWidget(edit, row, 1);
            }
        }
        // For a path field this is the line edit, not the "Choose…" button. It stays null for a
        // command without fields.
        if (!firstField_) firstField_ = control;
        ++row;
    }
    column->addLayout(grid);

    preview_ = new QLabel(body);
    preview_->setObjectName(QStringLiteral("libraryFillPreview"));
    preview_->setFont(mono);
    preview_->setForegroundRole(QPalette::PlaceholderText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setWordWrap(true);
    // Commands often contain "<" and "&", which automatic detection could take for rich text.
    preview_->setTextFormat(Qt::PlainText);
    column->addWidget(preview_);
    // Decided once, while the form is built; refresh() neither adds nor removes the notice.
    if (view_.fillHasSecret()) {
        auto* notice = new QLabel(
            tr("Secret values are never saved, and the command is kept out of history."), body);
        notice->setObjectName(QStringLiteral("librarySecretNotice"));
        notice->setForegroundRole(QPalette::PlaceholderText);
        QFont caption = notice->font();
        caption.setPointSizeF(caption.pointSizeF() - 2);
        notice->setFont(caption);
        column->addWidget(notice);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), body);
    connect(cancel, &QPushButton::clicked, this, [this] { view_.cancelFilling(); });
    auto* insert = new QPushButton(tr("Insert"), body);
    insert->setObjectName(QStringLiteral("libraryInsert"));
    insert->setDefault(true);
    connect(insert, &QPushButton::clicked, this, [this] { view_.insertFilled(); });
    buttons->addWidget(cancel);
    buttons->addWidget(insert);
    column->addLayout(buttons);
    column->addStretch(1);
    // Shows the preview for the values the view holds already, before anything is typed.
    refresh();
}

// Only the preview label is updated; the controls keep their text, so a refresh while the user
// types does not move the cursor.
void LibraryFillInForm::refresh() {
    QString shown = QString::fromStdString(view_.fillPreview());
    // The preview of a long template shows its beginning; the whole text is inserted.
    constexpr qsizetype previewLimit = 2'000;
    // Exactly 2,000 characters are shown whole; 2,001 become 2,000 and the ellipsis. Only the
    // label's copy is cut.
    if (shown.size() > previewLimit) shown = shown.left(previewLimit) + QStringLiteral("…");
    preview_->setText(shown);
}

// Does nothing for a command without fields.
void LibraryFillInForm::focusFirstField() {
    if (firstField_) firstField_->setFocus();
}

}  // namespace Ombry
