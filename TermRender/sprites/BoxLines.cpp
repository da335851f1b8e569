// Straight box-drawing lines: the weight tables and the joins of arms of different weights.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "TermRender/sprites/SpriteParts.h"

namespace TermRender::SpriteParts {

namespace {

enum Weight : int { none = 0, light = 1, heavy = 2, twin = 3 };

// Weights in the order up, right, down, left; "" for code points drawn elsewhere.
constexpr std::array<std::string_view, 0x4C> linesTable = {
    "0101", "0202", "1010", "2020", "",     "",     "",     "",     "",     "",     "",
    "",     "0110", "0210", "0120", "0220", "0011", "0012", "0021", "0022", "1100", "1200",
    "2100", "2200", "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120", "2120",
    "2210", "1220", "2220", "1011", "1012", "2011", "1021", "2021", "2012", "1022", "2022",
    "0111", "0112", "0211", "0212", "0121", "0122", "0221", "0222", "1101", "1102", "1201",
    "1202", "2101", "2102", "2201", "2202", "1111", "1112", "1211", "1212", "2111", "1121",
    "2121", "2112", "2211", "1122", "1221", "2212", "1222", "2122", "2221", "2222",
};
constexpr std::array<std::string_view, 0x1D> doubleTable = {
    "0303", "3030", "0310", "0130", "0330", "0013", "0031", "0033", "1300", "3100",
    "3300", "1003", "3001", "3003", "1310", "3130", "3330", "1013", "3031", "3033",
    "0313", "0131", "0333", "1303", "3101", "3303", "1313", "3131", "3333",
};
constexpr std::array<std::string_view, 0x0C> halfTable = {
    "0001", "1000", "0100", "0010", "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010",
};

struct Weights {
    int up, right, down, left;
};

std::optional<Weights> weightsOf(std::uint32_t c) {
    std::string_view digits;
    if (c >= 0x2500 && c < 0x2500 + linesTable.size()) {
        digits = linesTable[c - 0x2500];
    } else if (c >= 0x2550 && c < 0x2550 + doubleTable.size()) {
        digits = doubleTable[c - 0x2550];
    } else if (c >= 0x2574 && c < 0x2574 + halfTable.size()) {
        digits = halfTable[c - 0x2574];
    }
    if (digits.size() != 4) {
        return std::nullopt;
    }
    return Weights{digits[0] - '0', digits[1] - '0', digits[2] - '0', digits[3] - '0'};
}

// One arm, seen along its own axis: `near` arms (left, up) run from the edge at 0 inwards,
// `far` arms (right, down) from inside to the edge at `length`. `before` and `after` are the
// perpendicular arms on either side (up and down for a horizontal arm, left and right for a
// vertical one); `opposite` is the other arm on the same axis.
struct Arm {
    Axis axis;
    bool near;
    int weight;
    int opposite;
    int before;
    int after;
};

class LineDrawer {
  public:
    explicit LineDrawer(SpriteCanvas& canvas) : canvas_(canvas), t_(canvas.thickness()) {}

    void draw(const Arm& arm) {
        const int length = arm.axis == Axis::horizontal ? canvas_.width() : canvas_.height();
        const int across = arm.axis == Axis::horizontal ? canvas_.height() : canvas_.width();
        if (arm.weight == twin) {
            const int first = (across - 3 * t_) / 2;
            drawLine(arm, length, reach(arm, length, arm.before != none), first, first + t_);
            drawLine(arm, length, reach(arm, length, arm.after != none), first + 2 * t_,
                     first + 3 * t_);
        } else {
            const int s = thickness(arm.weight);
            const int from = (across - s) / 2;
            drawLine(arm, length, reach(arm, length, false), from, from + s);
        }
    }

  private:
    int thickness(int weight) const { return weight == heavy ? 2 * t_ : t_; }

    // Where the arm stops (near) or starts (far) along its axis. `sideHasArm` tells a line of a
    // double arm whether the perpendicular arm on its own side exists (double corners).
    int reach(const Arm& arm, int length, bool sideHasArm) const {
        const int perpendicular = std::max(arm.before, arm.after);
        const int pairFirst = (length - 3 * t_) / 2;
        const int pairSecond = pairFirst + 2 * t_;
        if (perpendicular == none) {
            if (arm.weight == twin) {
                return arm.near ? (length + 1) / 2 : length / 2;
            }
            const int s = thickness(arm.weight);
            return arm.near ? std::max((length + 1) / 2, (length - s) / 2 + s)
                            : std::min((length - s) / 2, length / 2);
        }
        if (perpendicular != twin) {
            const int s = thickness(perpendicular);
            return arm.near ? (length - s) / 2 + s : (length - s) / 2;
        }
        if (arm.weight == twin) {
            return arm.near ? (sideHasArm ? pairFirst + t_ : pairSecond + t_)
                            : (sideHasArm ? pairSecond : pairFirst);
        }
        const bool stopsAtFirstLine =
            arm.before != none && arm.after != none && arm.opposite == none;
        return arm.near ? (stopsAtFirstLine ? pairFirst + t_ : pairSecond + t_)
                        : (stopsAtFirstLine ? pairSecond : pairFirst);
    }

    void drawLine(const Arm& arm, int length, int reach, int across0, int across1) {
        if (arm.near) {
            fillAlong(canvas_, arm.axis, 0, reach, across0, across1);
        } else {
            fillAlong(canvas_, arm.axis, reach, length, across0, across1);
        }
    }

    SpriteCanvas& canvas_;
    int t_;
};

}  // namespace

bool drawBoxLines(std::uint32_t c, SpriteCanvas& canvas) {
    const auto w = weightsOf(c);
    if (!w) {
        return false;
    }
    LineDrawer drawer(canvas);
    const Arm arms[] = {
        {Axis::vertical, true, w->up, w->down, w->left, w->right},
        {Axis::horizontal, false, w->right, w->left, w->up, w->down},
        {Axis::vertical, false, w->down, w->up, w->left, w->right},
        {Axis::horizontal, true, w->left, w->right, w->up, w->down},
    };
    for (const Arm& arm : arms) {
        if (arm.weight != none) {
            drawer.draw(arm);
        }
    }
    return true;
}

}  // namespace TermRender::SpriteParts
