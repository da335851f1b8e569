// Throughput of the input encoders on fixed event mixes.
#include <benchmark/benchmark.h>

#include <array>

#include "input/KeyEncoder.h"
#include "input/MouseEncoder.h"

namespace {

using namespace zaririrovi;

// The argument, 0 or 1, switches modifyOtherKeys2 for the whole run. The mix has a plain letter, a
// letter with Control, an arrow with Shift and a function key with Alt.
void BM_KeyEncodeLegacyMix(benchmark::State& state) {
    KeyEncoder encoder;
    encoder.options.modifyOtherKeys2 = state.range(0) != 0;
    const std::array<KeyEvent, 4> events = {
        KeyEvent{"a", KeyAction::press, letterKey('a'), U'a', 0, 0, false},
        KeyEvent{"c", KeyAction::press, letterKey('c'), U'c', KeyMods::Control, 0, false},
        KeyEvent{"", KeyAction::press, Key::arrowUp, 0, KeyMods::Shift, 0, false},
        KeyEvent{"", KeyAction::press, functionKey(5), 0, KeyMods::Alt, 0, false}};
    uint8_t buffer[64];
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& event : events) {
            // A new sink for every event starts again at the front of the buffer, so length()
            // counts that event alone.
            KeyOutputSink sink(buffer, sizeof buffer);
            encoder.encode(event, sink);
            bytes += sink.length();
        }
        benchmark::DoNotOptimize(buffer);
    }
    // Four events per iteration: 1,000 iterations count as 4,000 items. Bytes divided by items
    // gives the mean length of an encoding.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_KeyEncodeLegacyMix)->Arg(0)->Arg(1);

void BM_KeyEncodeKittyAllFlags(benchmark::State& state) {
    KeyEncoder encoder;
    encoder.options.kittyFlags = KittyKeyFlags::All;
    const KeyEvent event{"A", KeyAction::repeat, letterKey('a'), U'a', KeyMods::Shift, 0, false};
    uint8_t buffer[64];
    for (auto _ : state) {
        KeyOutputSink sink(buffer, sizeof buffer);
        encoder.encode(event, sink);
        benchmark::DoNotOptimize(sink.length());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyEncodeKittyAllFlags);

void BM_MouseEncodeMotion(benchmark::State& state) {
    MouseEncoder encoder;
    MouseGeometry geometry;
    geometry.screenWidth = 1600;
    geometry.screenHeight = 1000;
    geometry.cellWidth = 10;
    geometry.cellHeight = 20;
    encoder.setGeometry(geometry);
    encoder.setTrackingMode(MouseTracking::anyEvent);
    // The argument is cast without a check, so DenseRange(0, 4), which includes both ends, relies
    // on MouseFormat having values 0 to 4. Reordering that enum changes which format a run's
    // number stands for.
    encoder.setFormat(static_cast<MouseFormat>(state.range(0)));
    MouseEvent event;
    event.action = MouseAction::motion;
    uint8_t buffer[64];
    float x = 0;
    for (auto _ : state) {
        event.x = x;
        event.y = x / 2;
        // Steps of 7 in cells 10 wide mean that some moves stay in their column: x of 0 and 7
        // share one, 14 is in the next. x climbs to 1596 before it returns to 0, and y to 798, so
        // both stay inside the 1600 by 1000 screen.
        x = x >= 1590 ? 0 : x + 7;
        benchmark::DoNotOptimize(encoder.encode(event, buffer, sizeof buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseEncodeMotion)->DenseRange(0, 4);

}  // namespace
