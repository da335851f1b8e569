// The library view's template fill-in: values, the path chooser, preview and insertion.
#include <algorithm>

#include "OmbryLibrary/library/LibraryView.h"

namespace OmbryLibrary {

// Collects the values for the command held in filling_, shows them in a preview and finally
// inserts the completed text. Typed and chosen values both go through setFieldValue, which
// replaces an earlier value of the same name and triggers a redraw.
void LibraryView::setFieldValue(const std::string& name, std::string value) {
    fieldValues_.insert_or_assign(name, std::move(value));
    notify();
}

void LibraryView::choosePath(const std::string& name) {
    const auto choose = context_.choosePath;
    if (!choose) return;
    // A cancelled choice keeps the field's present value and causes no redraw.
    if (auto path = choose()) setFieldValue(name, std::move(*path));
}

bool LibraryView::fillHasSecret() const {
    if (!filling_) return false;
    const auto fields = filling_->fields();
    return std::any_of(fields.begin(), fields.end(), [](const CommandTemplate::Field& field) {
        return field.kind.kindCase == CommandTemplate::Kind::Case::secret;
    });
}

std::string LibraryView::fillPreview() const {
    if (!filling_) return {};
    return CommandTemplate::fill(filling_->commandTemplate, fieldValues_, true);
}

void LibraryView::insertFilled() {
    if (!filling_) return;
    const SavedCommand command = *filling_;
    // The text is rendered before the values are cleared, and they are cleared before control
    // leaves the view, so typed secrets do not stay behind in fieldValues_.
    const auto text = command.renderedCommand(fieldValues_);
    fieldValues_.clear();
    recordUse(command);
    insertAndClose(text);
}

void LibraryView::cancelFilling() {
    filling_.reset();
    searchFocused_ = true;
    notify();
}

}  // namespace OmbryLibrary
