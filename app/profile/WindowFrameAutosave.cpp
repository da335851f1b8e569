#include "app/profile/WindowFrameAutosave.h"

#include <QWidget>
#include <charconv>
#include <string>
#include <vector>

#include "app/profile/AppDefaults.h"

namespace Ombry::WindowFrameAutosave {

bool restore(QWidget& window, const std::string& name) {
    const auto saved = AppDefaults::shared().stringArray(keyPrefix + name);
    if (!saved || saved->size() != 4) return false;
    std::vector<int> numbers;
    for (const auto& text : *saved) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return false;
        numbers.push_back(value);
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return false;
    window.resize(numbers[2], numbers[3]);
    window.move(numbers[0], numbers[1]);
    return true;
}

void save(const QWidget& window, const std::string& name) {
    const QRect frame(window.pos(), window.size());
    AppDefaults::shared().set(
        keyPrefix + name, std::vector<std::string>{
                              std::to_string(frame.x()), std::to_string(frame.y()),
                              std::to_string(frame.width()), std::to_string(frame.height())});
}

}  // namespace Ombry::WindowFrameAutosave
