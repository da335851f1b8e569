#!/usr/bin/python3
"""The whole program beside other terminals, in one run under a private Xvfb.

For each terminal (Ombry and the peers from Debian: alacritty, xterm), run after run, interleaved:
  start-up   seconds from launch to the first frame that shows anything but one colour
  idle PSS   the terminal process's proportional set size after a few idle seconds (MB)
  cat        MB/s of `cat` of a 64 MiB file, ASCII text and colour-dense SGR text
  key echo   ms from an XTest key press until the echoed key is on screen (p50), at two grid
             sizes; a raw-mode program echoes each key at the top-left cell, cursor hidden
Medians over the runs are printed as a table, with the load average before and after.

Needs Debian's xvfb, xdotool and python3-xlib; a peer that is not installed is named and left out.
Usage: bench/whole-program.py [--ombry build/app/Ombry] [--before OTHER] [--runs 3] [--mib 64] [--keys 40]
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import xtest
except ImportError:
    sys.exit("whole-program: python3-xlib is missing (apt-get install python3-xlib)")

# The grid of the throughput runs and the two grids of the key-echo probe.
LARGE = (160, 50)
SMALL = (80, 24)
IDLE_SECONDS = 3
STARTUP_LIMIT = 20
WORKLOAD_LIMIT = 600


def need(program, package):
    if shutil.which(program) is None:
        sys.exit(f"whole-program: {program} is missing (apt-get install {package})")


def write_workloads(folder, mib):
    """ASCII lines, and text where every character carries its own 256-colour SGR."""
    rng = random.Random(69)
    size = mib * 1024 * 1024
    printable = "".join(chr(c) for c in range(0x20, 0x7F))
    line = []
    with open(os.path.join(folder, "ascii"), "w") as out:
        written = 0
        while written < size:
            text = "".join(rng.choice(printable) for _ in range(rng.randint(20, 150))) + "\n"
            line.append(text)
            if len(line) == 4096:
                chunk = "".join(line)
                out.write(chunk)
                written += len(chunk)
                line = []
    with open(os.path.join(folder, "colour"), "w") as out:
        written = 0
        pieces = [f"\x1b[38;5;{rng.randrange(256)};48;5;{rng.randrange(256)}m{rng.choice(printable)}"
                  for _ in range(20000)]
        block = "".join(pieces[i] + ("\x1b[0m\n" if i % 120 == 119 else "") for i in range(len(pieces)))
        while written < size:
            out.write(block)
            written += len(block)


def write_helpers(folder):
    with open(os.path.join(folder, "t.sh"), "w") as out:
        # One workload: its wall time (the terminal must have read every byte for cat to end).
        out.write('s=$(date +%s%N); cat "$1/$2"; e=$(date +%s%N); printf "\\033[0m\\033[2J\\033[H"; '
                  'echo $((e-s)) > "$1/$2.ns.tmp"; mv "$1/$2.ns.tmp" "$1/$2.ns"\n')
    with open(os.path.join(folder, "echo.py"), "w") as out:
        out.write(
            "import os, sys, termios, tty\n"
            "fd = sys.stdin.fileno(); old = termios.tcgetattr(fd); tty.setraw(fd)\n"
            "os.write(1, b'\\x1b[?25l\\x1b[2J\\x1b[H.'); open(sys.argv[1], 'w').close()\n"
            "try:\n"
            "    while True:\n"
            "        c = os.read(fd, 1)\n"
            "        if c in (b'q', b''): break\n"
            "        os.write(1, b'\\x1b[H' + c)\n"
            "finally:\n"
            "    termios.tcsetattr(fd, termios.TCSADRAIN, old); os.write(1, b'\\x1b[?25h\\x1b[2J\\x1b[H')\n")
    with open(os.path.join(folder, ".bashrc"), "w") as out:
        out.write("PS1='$ '\nunset HISTFILE\n")
    with open(os.path.join(folder, ".bash_profile"), "w") as out:
        out.write(". ~/.bashrc\n")


def wait_for(path, limit):
    deadline = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise TimeoutError(path)
        time.sleep(0.01)


class Screen:
    def __init__(self, name):
        self.d = xdisplay.Display(name)
        self.root = self.d.screen().root

    def toplevels(self):
        return {w.id for w in self.root.query_tree().children}

    def image(self, window, height=None):
        g = window.get_geometry()
        h = g.height if height is None else min(height, g.height)
        return window.get_image(0, 0, g.width, h, X.ZPixmap, 0xFFFFFFFF).data

    def first_frame(self, before, started):
        """Seconds until a new top-level window shows more than one colour."""
        while time.monotonic() - started < STARTUP_LIMIT:
            for wid in self.toplevels() - before:
                w = self.d.create_resource_object("window", wid)
                try:
                    attrs = w.get_attributes()
                    g = w.get_geometry()
                    if attrs.map_state != X.IsViewable or g.width < 100 or g.height < 100:
                        continue
                    data = self.image(w)
                except Exception:
                    continue
                if data != data[:4] * (len(data) // 4):
                    return time.monotonic() - started, w
            time.sleep(0.002)
        raise TimeoutError("no first frame")

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def key(self, char):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(char))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()


def type_line(window, text):
    """Types through XTest into the focused window (programs ignore sent events), then Return."""
    subprocess.run(["xdotool", "type", "--delay", "2", text], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def pss_mb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def grid_of(folder, window):
    path = os.path.join(folder, "size")
    if os.path.exists(path):
        os.unlink(path)
    type_line(window, f"stty size > {path}.tmp; mv {path}.tmp {path}; clear")
    wait_for(path, 10)
    rows, cols = open(path).read().split()
    return int(cols), int(rows)


def set_grid(screen, folder, window, grid, fixed):
    """Resizes a window whose grid the command line could not set, from its measured cell size."""
    if fixed:
        return grid_of(folder, window)
    for _ in range(3):
        cols, rows = grid_of(folder, window)
        if (cols, rows) == grid:
            break
        g = window.get_geometry()
        cell_w, cell_h = g.width / (cols + 2), g.height / (rows + 3)
        window.configure(width=int(g.width + (grid[0] - cols) * cell_w),
                         height=int(g.height + (grid[1] - rows) * cell_h))
        screen.d.sync()
        time.sleep(0.5)
    return grid_of(folder, window)


def probe_keys(screen, folder, window, keys):
    ready = os.path.join(folder, "echo-ready")
    if os.path.exists(ready):
        os.unlink(ready)
    type_line(window, f"/usr/bin/python3 {folder}/echo.py {ready}")
    wait_for(ready, 10)
    time.sleep(0.3)
    strip = 160
    samples = []
    for i in range(keys):
        before = screen.image(window, strip)
        started = time.monotonic()
        screen.key("a" if i % 2 == 0 else "b")
        while screen.image(window, strip) == before:
            if time.monotonic() - started > 2:
                break
        samples.append((time.monotonic() - started) * 1000)
        time.sleep(random.uniform(0.05, 0.1))
    screen.key("q")
    time.sleep(0.3)
    return statistics.median(samples)


def terminals(ombry, before):
    found = {"ombry": lambda grid: [ombry]}
    if before:
        found["ombry-before"] = lambda grid: [before]
    if shutil.which("alacritty"):
        found["alacritty"] = lambda grid: ["alacritty", "-o", f"window.dimensions.columns={grid[0]}",
                                           "-o", f"window.dimensions.lines={grid[1]}", "-e", "bash", "-l"]
    else:
        print("whole-program: alacritty is missing (apt-get install alacritty): left out")
    if shutil.which("xterm"):
        found["xterm"] = lambda grid: ["xterm", "-geometry", f"{grid[0]}x{grid[1]}", "-e", "bash", "-l"]
    else:
        print("whole-program: xterm is missing (apt-get install xterm): left out")
    return found


def run_one(screen, folder, env, name, command, grid, keys):
    before = screen.toplevels()
    started = time.monotonic()
    process = subprocess.Popen(command(grid), env=env, cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    result = {}
    try:
        result["start-up s"], window = screen.first_frame(before, started)
        screen.focus(window)
        time.sleep(1)
        ours = name.startswith("ombry")
        actual = set_grid(screen, folder, window, grid, not ours)
        result["grid"] = f"{actual[0]}x{actual[1]}"
        time.sleep(IDLE_SECONDS)
        result["idle PSS MB"] = pss_mb(process.pid)
        for workload in ("ascii", "colour"):
            done = os.path.join(folder, workload + ".ns")
            if os.path.exists(done):
                os.unlink(done)
            type_line(window, f"sh {folder}/t.sh {folder} {workload}")
            wait_for(done, WORKLOAD_LIMIT)
            seconds = int(open(done).read()) / 1e9
            result[f"cat {workload} MB/s"] = os.path.getsize(os.path.join(folder, workload)) / 1e6 / seconds
        result[f"key p50 ms {grid[0]}x{grid[1]}"] = probe_keys(screen, folder, window, keys)
        if ours:
            set_grid(screen, folder, window, SMALL, False)
        else:
            window.configure(width=window.get_geometry().width * SMALL[0] // actual[0],
                             height=window.get_geometry().height * SMALL[1] // actual[1])
            screen.d.sync()
            time.sleep(0.5)
        small = grid_of(folder, window)
        result[f"key p50 ms {SMALL[0]}x{SMALL[1]}"] = probe_keys(screen, folder, window, keys)
        result["small grid"] = f"{small[0]}x{small[1]}"
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--ombry", default=os.path.join(root, "build", "app", "Ombry"))
    parser.add_argument("--before", help="another Ombry build to measure beside it (ombry-before)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--only", nargs="*", help="terminals to run (default: all found)")
    args = parser.parse_args()
    need("Xvfb", "xvfb")
    need("xdotool", "xdotool")
    if not os.access(args.ombry, os.X_OK):
        sys.exit(f"whole-program: {args.ombry} is not built (scripts/build Ombry)")

    folder = tempfile.mkdtemp(prefix="ombry-whole-program-")
    os.chmod(folder, 0o700)
    write_workloads(folder, args.mib)
    write_helpers(folder)
    display_number = 90 + os.getpid() % 400
    xvfb = subprocess.Popen(["Xvfb", f":{display_number}", "-screen", "0", "2560x1600x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=f":{display_number}", HOME=folder, XDG_CONFIG_HOME=f"{folder}/config",
               XDG_DATA_HOME=f"{folder}/data", XDG_RUNTIME_DIR=f"{folder}/run", LIBGL_ALWAYS_SOFTWARE="1",
               SHELL="/bin/bash")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env.pop("WAYLAND_DISPLAY", None)
    os.environ.update(DISPLAY=env["DISPLAY"])
    try:
        for _ in range(200):
            try:
                screen = Screen(env["DISPLAY"])
                break
            except Exception:
                time.sleep(0.05)
        else:
            sys.exit("whole-program: Xvfb did not start")
        found = terminals(args.ombry, args.before)
        if args.only:
            found = {k: v for k, v in found.items() if k in args.only}
        load_before = os.getloadavg()
        results = {name: [] for name in found}
        for run in range(args.runs):
            for name, command in found.items():
                try:
                    results[name].append(run_one(screen, folder, env, name, command, LARGE, args.keys))
                except Exception as failure:  # a failed run is reported and the others go on
                    print(f"{name} run {run + 1}: {failure!r}")
                print(f"run {run + 1} {name}: {results[name][-1] if results[name] else 'failed'}", flush=True)
        load_after = os.getloadavg()
        keys = [k for k in ("start-up s", "idle PSS MB", "cat ascii MB/s", "cat colour MB/s",
                            f"key p50 ms {LARGE[0]}x{LARGE[1]}", f"key p50 ms {SMALL[0]}x{SMALL[1]}")]
        print(f"\nmedians of {args.runs} runs; load average before {load_before[0]:.2f} {load_before[1]:.2f}, "
              f"after {load_after[0]:.2f} {load_after[1]:.2f}")
        print("| measure | " + " | ".join(results) + " |")
        print("| --- |" + " --- |" * len(results))
        for key in keys:
            cells = []
            for name in results:
                values = [r[key] for r in results[name] if key in r]
                cells.append(f"{statistics.median(values):.3g}" if values else "-")
            print(f"| {key} | " + " | ".join(cells) + " |")
        grids = [f"{name} {results[name][0].get('grid')}/{results[name][0].get('small grid')}"
                 for name in results if results[name]]
        print("grids (large/small): " + ", ".join(grids))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
