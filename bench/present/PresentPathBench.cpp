// Which host puts a terminal pane's OpenGL frame on screen faster: the pane view's way (the
// changed rows read back from an offscreen framebuffer and painted by a raster widget, whose
// backing store puts only those rows on screen), a QOpenGLWidget with partial update (its
// framebuffer composited into the window in a second, full-window pass before the swap), a
// QOpenGLWindow with PartialUpdateBlit in a window container (the kept framebuffer blitted to
// the back buffer), or a QOpenGLWindow without partial update (every frame drawn in full into
// the back buffer). Each sits below a 30 px raster strip, as a pane sits below
// the tab bar. The frames are keystroke echoes into a real engine showing a screenful of coloured
// text, drawn by the pane's renderer at 13 pt, scale 1, with the view's padding, on 80x24 and
// 160x50 grids. Per case: the frame request to the swap (to the paint, for the raster host) and
// to the echo being read off the screen by a second X connection (p50, p90), the process's CPU
// time per frame (Mesa's rasteriser threads included) and its PSS. Each case runs in a fresh child process; the parent prints a
// markdown table. Pictures of each case's window go to /tmp/present/<host>-<grid>.png.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/ombry-bench-present
// A QOpenGLWindow's update() waits for Qt's update timer (QT_QPA_UPDATE_IDLE_TIME, 5 ms by
// default) before it paints; a widget's does not. Run again with QT_QPA_UPDATE_IDLE_TIME=0 to
// compare the drawing and presenting alone.
// One case alone (prints its result line):
//   ... build/bench/ombry-bench-present --host widget --grid 160x50 [--frames 500] [--warmup 60]
#include <QApplication>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/present/CaseResult.h"
#include "bench/present/ChildProcess.h"
#include "bench/present/PresentCase.h"

namespace {

using namespace PresentBench;

constexpr HostKind hosts[] = {HostKind::raster, HostKind::widget, HostKind::windowBlit,
                              HostKind::windowDirect};
constexpr Grid grids[] = {{80, 24}, {160, 50}};

struct Arguments {
    std::optional<HostKind> host;
    std::optional<Grid> grid;
    CaseOptions options;
    bool valid = true;
};

Arguments parseArguments(int argc, char** argv) {
    Arguments parsed;
    for (int index = 1; index < argc; ++index) {
        const std::string_view name = argv[index];
        if (index + 1 >= argc) {
            parsed.valid = false;
            break;
        }
        const std::string value = argv[++index];
        if (name == "--host") {
            parsed.host = hostKindNamed(value);
            parsed.valid = parsed.valid && parsed.host;
        } else if (name == "--grid") {
            parsed.grid = gridNamed(value);
            parsed.valid = parsed.valid && parsed.grid;
        } else if (name == "--frames") {
            parsed.options.frames = std::atoi(value.c_str());
        } else if (name == "--warmup") {
            parsed.options.warmupFrames = std::atoi(value.c_str());
        } else if (name == "--pictures") {
            parsed.options.pictureFolder = value;
        } else {
            parsed.valid = false;
        }
    }
    parsed.valid = parsed.valid && parsed.options.frames > 0 && parsed.options.warmupFrames >= 0 &&
                   parsed.host.has_value() == parsed.grid.has_value();
    return parsed;
}

// A child process: one case, its result line on standard output.
int runOneCase(int argc, char** argv, HostKind host, Grid grid, const CaseOptions& options) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // As the application: every GL context of the process in one share group.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    try {
        const CaseResult result = runCase(host, grid, options);
        std::cout << result.line() << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << hostKindName(host) << ' ' << gridName(grid) << ": " << error.what() << '\n';
        return 1;
    }
}

void printTable(const std::vector<CaseResult>& results, const CaseOptions& options) {
    std::cout << "Frames per case: " << options.frames << " keystroke echoes after "
              << options.warmupFrames << " warm-up frames, each requested once the last one "
              << "was on screen.\n";
    // Qt waits this long (5 ms by default) between a window's update() and its paint.
    if (const char* idle = std::getenv("QT_QPA_UPDATE_IDLE_TIME"))
        std::cout << "QT_QPA_UPDATE_IDLE_TIME=" << idle << '\n';
    std::cout << '\n'
              << "| host | grid | update→swap p50 / p90 ms | visible p50 / p90 ms | "
                 "CPU ms per frame | PSS MiB |\n"
              << "| --- | --- | --- | --- | --- | --- |\n";
    for (const CaseResult& result : results)
        std::cout << "| " << result.host << " | " << gridName(result.grid) << " | "
                  << fixed(result.swapP50, 2) << " / " << fixed(result.swapP90, 2) << " | "
                  << fixed(result.visibleP50, 2) << " / " << fixed(result.visibleP90, 2) << " | "
                  << fixed(result.cpuPerFrame, 2) << " | " << fixed(result.pssMiB, 1) << " |\n";
    std::cout << '\n';
    for (const CaseResult& result : results) {
        std::cout << result.host << ' ' << gridName(result.grid) << ": " << result.frames
                  << " frames measured, " << result.missed << " missed, "
                  << fixed(result.redrawnRows, 1) << " of " << result.paneHeight
                  << " pixel rows redrawn per frame";
        if (result.backBufferKept)
            std::cout << ", back buffer after swap "
                      << (*result.backBufferKept ? "kept" : "not kept");
        std::cout << ", picture " << result.picture << '\n';
    }
}

// The parent: every case in a child process of its own, so memory and GL state never mix.
int runEveryCase(const CaseOptions& options) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<CaseResult> results;
    for (const Grid grid : grids)
        for (const HostKind host : hosts) {
            const auto output =
                runChild(program, {"--host", std::string(hostKindName(host)), "--grid",
                                   gridName(grid), "--frames", std::to_string(options.frames),
                                   "--warmup", std::to_string(options.warmupFrames), "--pictures",
                                   options.pictureFolder});
            std::optional<CaseResult> result;
            if (output && output->exitStatus == 0) {
                std::string_view text = output->standardOutput;
                while (!text.empty() && !result) {
                    const auto end = text.find('\n');
                    result = CaseResult::parse(text.substr(0, end));
                    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
                }
            }
            if (!result) {
                std::cerr << hostKindName(host) << ' ' << gridName(grid) << ": the case failed\n";
                return 1;
            }
            results.push_back(*result);
        }
    printTable(results, options);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = parseArguments(argc, argv);
    if (!arguments.valid) {
        std::cerr << "usage: ombry-bench-present [--frames N] [--warmup N] [--pictures FOLDER]"
                     " [--host raster|widget|window-blit|window-direct --grid COLUMNSxROWS]\n";
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::cerr << "needs an X server: run under xvfb-run\n";
        return 1;
    }
    if (arguments.host)
        return runOneCase(argc, argv, *arguments.host, *arguments.grid, arguments.options);
    return runEveryCase(arguments.options);
}
