#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "TermEngine/core/EngineCore.h"
#include "zaririrovi.h"

namespace TermEngine {

// Reports mouse events to the program of one engine in the tracking mode and format the program
// asked for. One per terminal view; it owns a core mouse encoder and one reused mouse event.
class MouseReporter final {
  public:
    enum class Action { press, release, motion };
    enum class Button { none, left, right, middle, wheelUp, wheelDown, wheelLeft, wheelRight };

    // In the unit of the event positions (drawable pixels); padding is the space between the
    // view's edges and the cell grid.
    struct Geometry {
        std::uint32_t screenWidth = 0;
        std::uint32_t screenHeight = 0;
        std::uint32_t cellWidth = 0;
        std::uint32_t cellHeight = 0;
        std::uint32_t paddingLeft = 0;
        std::uint32_t paddingTop = 0;
        std::uint32_t paddingRight = 0;
        std::uint32_t paddingBottom = 0;

        friend bool operator==(const Geometry&, const Geometry&) = default;
    };

    // Bytes of one report at most.
    static constexpr std::size_t kReportCapacity = 128;

    // Writes report bytes towards the program.
    using Write = std::function<void(std::span<const std::uint8_t>)>;

    // `owner` keeps the core (and whatever `write` reaches) alive for the reporter's whole life.
    // Throws EngineError (-1) when the core objects cannot be made.
    MouseReporter(std::shared_ptr<const void> owner, EngineCore& core, Write write);
    ~MouseReporter();
    MouseReporter(const MouseReporter&) = delete;
    MouseReporter& operator=(const MouseReporter&) = delete;

    // Encodes under the core lock and hands the bytes to `write` after releasing it. True when a
    // report was produced.
    bool report(Action action, Button button, double x, double y, std::uint16_t mods,
                bool buttonHeld, const Geometry& geometry);

  private:
    // Tracking and format modes of the program, one bit each. The encoder's modes and geometry
    // are loaded only when they change, since loading either forgets the last reported cell.
    std::uint32_t trackingModes() const;
    // False when the core refused the geometry; it is then loaded again on the next report.
    bool loadGeometry(const Geometry& geometry);

    std::shared_ptr<const void> owner_;
    EngineCore& core_;
    Write write_;
    std::optional<std::uint32_t> loadedModes_;
    std::optional<Geometry> loadedGeometry_;
    TesseltMouseEncoder encoder_ = nullptr;
    TesseltMouseEvent event_ = nullptr;
};

}  // namespace TermEngine
