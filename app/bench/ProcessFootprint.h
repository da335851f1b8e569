// The process's memory as the benchmarks measure it: Private_Dirty plus Swap of
// /proc/self/smaps_rollup (with Mesa's software renderer GPU memory is process memory; a
// hardware driver's is not counted), and a settled reading after a state change.
#pragma once

namespace Ombry::ProcessFootprint {

// MiB; 0 when it cannot be read.
double mebibytes();
// Reads in passes until two readings differ by less than 0.25 MiB or 3 s have passed; each pass
// pumps Qt events for 150 ms, finishes GL work of the current context and hands free heap pages
// back to the system first.
double settled();

}  // namespace Ombry::ProcessFootprint
