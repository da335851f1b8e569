#!/usr/bin/python3
"""The whole program beside other terminals, in one run under a private Xvfb and a private sway.

For each terminal (Ombry and the peers from Debian: alacritty, xterm, foot), run after run, interleaved
(every other run in the reverse order):
  start-up   seconds from launch to the first frame that shows anything but one colour
  first key  ms from the first key after the window took the focus until the shell's echo of it
             is on screen (what a terminal readies lazily at its first key press counts here)
  idle PSS   the terminal process's proportional set size after a few idle seconds (MB), and
  idle USS   its private memory (private clean and dirty pages, MB); a library's pages count as
             private only while no other process maps them, so USS moves with what else runs
  idle anon  its anonymous memory (heap, stacks, GL buffers, relocated data: MB), which does not
  cat        MB/s of `cat` of a 64 MiB file, ASCII text and colour-dense SGR text; the ASCII one four
             times in a row into the same window (the first fills an empty history, the fourth
             a full one: "first / 4th cat"); and the CPU seconds the terminal's process (all its
             threads, not the display server's) spent on the first and the fourth ASCII and on the
             colour-dense one, which moves less with the machine's load than the rate, with the
             process's minor page faults in the first and the fourth; for Ombry also the part of
             it its drawing took (the GUI thread and the software rasteriser's threads)
  key echo   ms from a synthetic key press until the echoed key is on screen (p50, p95, max), at
             two grid sizes; a raw-mode program echoes each key at the top-left cell, cursor hidden
  first keys ms from each of the first ten keys typed into a new window, 0.5-6 s after its first
             frame, until the shell's echo of it is on screen, over --launches launches (spread
             over the runs): their median, and the worst of them all
The pty ceiling, in the same runs: `cat` of the same files on a pseudo-terminal of 160x50 read back
by one thread in 64 KiB reads ("pty ceiling"), what the kernel's terminal path gives any terminal,
and that thread's CPU seconds.
Ombry alone (the peers have neither panes nor tabs), in the same interleaved runs:
  blinking   a window whose program asked for a blinking cursor (DECSCUSR 1), left alone: how many
             different pictures 16 reads 0.2 s apart saw while it blinks and after it stopped,
             and the process's CPU (all its threads) in each
  4 panes    key echo in one of four panes, idle, then while another pane floods (`cat` of the
             colour-dense file in a loop), and the flooded figures over the idle ones, also with
             every run's keys pooled; and the MB/s of the flood's first `cat`, while nobody types,
             and of its loop while the other pane is typed into
  10 tabs    PSS, USS and anonymous memory with one tab, then with ten (nine of them hidden
             background tabs), and the cost of each extra tab
Medians over the runs are printed as a table with Ombry's ratio to each peer, with the load
average before and after.

The X terminals run under a private Xvfb: keys through XTest, pictures read from the window when
the server reports (XDamage) that it was drawn into, so the bench sleeps between reads and takes no
core from the terminal it times, and a key's echo is timed by the report's arrival; Ombry and
alacritty draw with Mesa's software GL, xterm with X's own drawing. foot speaks only Wayland: it
runs under a private headless sway (pixman renderer, a 2560x1600 60 Hz output, windows floating at
their own size; unlike weston, sway lets a client type and copy the screen) and draws on the CPU
into shared memory. Its keys come from a virtual keyboard and its pictures from screen copies, both
spoken by this script on one Wayland connection. A screen copy shows the compositor's next frame
(so its reads are paced by the frames, as the X ones by the damage), and foot's start-up and key
echo count whole 60 Hz frames, as a user would see them, where Xvfb has no frames to wait for. sway
refuses to run as root, so as root it runs in a user namespace of its own. foot runs a second time
as "foot-cage", under a private headless cage (a kiosk compositor: its one 1280x720 output shows foot
full-screen with 8x14-pixel cells, 160x51); cage has no virtual keyboard, so there the shell reads
the typed lines from a FIFO and foot is timed for start-up, memory and `cat` only. No server's
memory is in any terminal's PSS.

Needs Debian's xvfb, xdotool and python3-xlib, sway for foot and cage (with xwayland) for foot-cage
(`scripts/install-deps --bench`
installs them and the peers); a peer that is not installed, or whose server does not start, is
named with the reason and left out. Each server takes a display number that is free (Xvfb's
-displayfd), and the run stops if its own server is not the one answering.
Every program of the run (the servers, the terminals and what they run) is pinned to the
measurement cores (--cores, 0-3 by default), so builds elsewhere on the machine do not share them.
--key-log FILE writes each timed key of the 4-pane case and of the first keys of new windows as a
line: the monotonic time of the press, the build, the phase (or the key's place and time after the
window's first frame), and its ms to the screen, for lining keys up with a trace.
Usage: bench/whole-program.py [--ombry build/app/Ombry] [--before OTHER] [--runs 3] [--mib 64] [--keys 40]
       [--launches 10] [--panes-only] [--no-panes] [--skip first-keys blink ceiling] [--cores 0-3]
       [--key-log FILE]
"""
import argparse
import contextlib
import fcntl
import glob
import json
import mmap
import os
import random
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

try:
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import damage, xtest
    XLIB_MISSING = None
except ImportError as missing:  # --help still works; a run says what to install
    XLIB_MISSING = missing

# The grid of the throughput runs and the two grids of the key-echo probe.
LARGE = (160, 50)
SMALL = (80, 24)
IDLE_SECONDS = 3
STARTUP_LIMIT = 20
WORKLOAD_LIMIT = 600


INSTALL_HINT = "scripts/install-deps --bench"


class ServerFailed(Exception):
    """A display server of the run that did not start; its terminals are left out."""


def need(program, package):
    if shutil.which(program) is None:
        sys.exit(f"whole-program: {program} is missing ({INSTALL_HINT}, or apt-get install {package})")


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


def one_colour(pixels):
    return pixels == pixels[:4] * (len(pixels) // 4)


class XServer:
    """A private Xvfb: windows are top-levels, keys go through XTest and lines through xdotool."""
    has_keyboard = True

    def __init__(self, env):
        # Xvfb picks a free display number and writes it once it accepts connections.
        number_read, number_write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(number_write), "-screen", "0", "2560x1600x24",
                                        "-nolisten", "tcp"], pass_fds=(number_write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(number_write)
        try:
            number = self.read_display_number(number_read, limit=10)
        finally:
            os.close(number_read)
        self.env = dict(env, DISPLAY=f":{number}")
        os.environ.update(DISPLAY=self.env["DISPLAY"])  # for xdotool
        try:
            self.d = xdisplay.Display(self.env["DISPLAY"])
        except Exception as failure:
            self.close()
            raise ServerFailed(f"Xvfb on :{number} did not take a connection ({failure})")
        if self.server.poll() is not None:
            raise ServerFailed(f"Xvfb on :{number} exited (status {self.server.returncode}): another server answers")
        self.root = self.d.screen().root
        if not self.d.has_extension("DAMAGE"):
            self.close()
            raise ServerFailed(f"Xvfb on :{number} offers no DAMAGE extension")
        self.d.damage_query_version()
        self.damage_notify = self.d.query_extension("DAMAGE").first_event + damage.DamageNotifyCode
        self.damages = {}
        self.reads_without_damage = 0

    def read_display_number(self, fd, limit):
        text = b""
        deadline = time.monotonic() + limit
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                self.close()
                raise ServerFailed(f"Xvfb gave no display number within {limit} s")
            piece = os.read(fd, 16)
            if not piece:
                self.close()
                raise ServerFailed(f"Xvfb exited before it took a display (status {self.server.wait()})")
            text += piece
        return int(text)

    def close(self):
        self.server.terminate()
        self.server.wait()

    def windows(self):
        return {w.id for w in self.root.query_tree().children}

    def image(self, window, height=None, region=None):
        """The window's pixels: all of them, its top rows, or a region (x, y, width, height)."""
        if region is not None:
            return window.get_image(*region, X.ZPixmap, 0xFFFFFFFF).data
        g = window.get_geometry()
        h = g.height if height is None else min(height, g.height)
        return window.get_image(0, 0, g.width, h, X.ZPixmap, 0xFFFFFFFF).data

    def watch(self, window):
        """Reports the window's drawing from now on, until unwatch(). A damage object lives no
        longer than its window, and a later window may get the same id, so none is kept past it."""
        self.damages[window.id] = window.damage_create(damage.DamageReportNonEmpty)

    def unwatch(self, window):
        self.d.damage_destroy(self.damages.pop(window.id))
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()

    def rearm(self, window):
        """Forgets the window's damage so far: its next drawing is reported by one DamageNotify."""
        self.d.damage_subtract(self.damages[window.id])
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()

    def wait_change(self, window, picture, before, limit):
        """The monotonic time at which picture() first differs from `before` (rearm first). The
        picture is read only when the server reports that the window was drawn into, so the bench
        sleeps meanwhile instead of keeping a core and the server busy with reads; the time is the
        damage's arrival, before its read. A read also follows 20 ms without damage, and is
        counted: a terminal whose drawing the server did not report would be timed late."""
        deadline = time.monotonic() + limit
        watched = self.damages[window.id]
        while True:
            drawn = False
            while self.d.pending_events():
                event = self.d.next_event()
                drawn = drawn or (event.type == self.damage_notify and event.damage == watched)
            now = time.monotonic()
            if drawn:
                self.d.damage_subtract(watched)
                if picture() != before:
                    return now
            elif now > deadline:
                return now
            elif not select.select([self.d], [], [], min(0.02, deadline - now))[0] and picture() != before:
                self.reads_without_damage += 1
                return time.monotonic()

    def new_windows(self, known):
        """The new top-level windows that are mapped and at least 100x100."""
        for wid in self.windows() - known:
            w = self.d.create_resource_object("window", wid)
            try:
                g = w.get_geometry()
                if w.get_attributes().map_state == X.IsViewable and g.width >= 100 and g.height >= 100:
                    yield w
            except Exception:  # gone already
                continue

    def size(self, window):
        g = window.get_geometry()
        return g.width, g.height

    def resize(self, window, width, height):
        window.configure(width=width, height=height)
        self.d.sync()

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def key(self, char):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(char))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def chord(self, keys):
        """A shortcut in xdotool's spelling (ctrl+shift+t) into the focused window."""
        subprocess.run(["xdotool", "key", keys], check=True)

    def type_line(self, text):
        """Types through XTest into the focused window (programs ignore sent events), then Return."""
        subprocess.run(["xdotool", "type", "--delay", "2", text], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)


def us_keys():
    """Character (or X's name of a key without one) → (evdev key code, with Shift) on a US keyboard."""
    keys = {" ": (57, False), "\n": (28, False), "BackSpace": (14, False)}
    rows = [(2, "1234567890-=", "!@#$%^&*()_+"), (16, "qwertyuiop[]", "QWERTYUIOP{}"),
            (30, "asdfghjkl;'`", 'ASDFGHJKL:"~'), (43, "\\zxcvbnm,./", "|ZXCVBNM<>?")]
    for first, plain, shifted in rows:
        for offset, (alone, with_shift) in enumerate(zip(plain, shifted)):
            keys[alone] = (first + offset, False)
            keys[with_shift] = (first + offset, True)
    return keys


def wire(*args):
    """Wayland request arguments: integers in 32 bits, strings sized, NUL-ended and padded to 4 bytes."""
    out = b""
    for arg in args:
        if isinstance(arg, str):
            data = arg.encode() + b"\0"
            out += struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
        else:
            out += struct.pack("=i" if arg < 0 else "=I", arg)
    return out


class Wayland:
    """Just enough of the Wayland wire protocol for a virtual keyboard and screen copies."""
    DISPLAY = 1
    SHIFT = 1
    KEYS = us_keys()
    KEYMAP = ('xkb_keymap { xkb_keycodes { include "evdev+aliases(qwerty)" }; xkb_types { include "complete" }; '
              'xkb_compat { include "complete" }; xkb_symbols { include "pc+us+inet(evdev)" }; };')

    def __init__(self, path, keyboard=True):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.last_id = self.DISPLAY
        self.inbox = b""
        self.globals = {}
        self.buffers = {}
        self.registry = self.new_id()
        self.send(self.DISPLAY, 1, self.registry)  # get_registry
        self.roundtrip()
        self.seat = self.bind("wl_seat", 1)
        self.output = self.bind("wl_output", 1)
        self.shm = self.bind("wl_shm", 1)
        self.copier = self.bind("zwlr_screencopy_manager_v1", 1)
        if not keyboard:
            return
        manager = self.bind("zwp_virtual_keyboard_manager_v1", 1)
        self.keyboard = self.new_id()
        self.send(manager, 0, self.seat, self.keyboard)  # create_virtual_keyboard
        keymap = self.KEYMAP.encode() + b"\0"
        fd = os.memfd_create("keymap")
        os.write(fd, keymap)
        self.send(self.keyboard, 0, 1, len(keymap), fd=fd)  # keymap, XKB text
        os.close(fd)
        self.roundtrip()

    def close(self):
        self.sock.close()

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, target, opcode, *args, fd=None):
        payload = wire(*args)
        message = struct.pack("=II", target, (8 + len(payload)) << 16 | opcode) + payload
        passed = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("=i", fd))] if fd is not None else []
        self.sock.sendmsg([message], passed)

    def event(self):
        """The next event as (object, opcode, payload); notes globals, raises on a protocol error."""
        while len(self.inbox) < 8 or len(self.inbox) < struct.unpack_from("=I", self.inbox, 4)[0] >> 16:
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("the compositor closed the connection")
            self.inbox += data
        target, head = struct.unpack_from("=II", self.inbox)
        payload, self.inbox = self.inbox[8:head >> 16], self.inbox[head >> 16:]
        opcode = head & 0xFFFF
        if target == self.DISPLAY and opcode == 0:  # error: object, code, message
            obj, code, length = struct.unpack_from("=III", payload)
            raise RuntimeError(f"Wayland error {code} on object {obj}: {payload[12:11 + length].decode()}")
        if target == self.registry and opcode == 0:  # global: name, interface, version
            name, length = struct.unpack_from("=II", payload)
            self.globals[payload[8:7 + length].decode()] = name
        return target, opcode, payload

    def next_of(self, target):
        while True:
            got, opcode, payload = self.event()
            if got == target:
                return opcode, payload

    def roundtrip(self):
        callback = self.new_id()
        self.send(self.DISPLAY, 0, callback)  # sync
        self.next_of(callback)

    def bind(self, interface, version):
        if interface not in self.globals:
            raise RuntimeError(f"the compositor offers no {interface}")
        bound = self.new_id()
        self.send(self.registry, 0, self.globals[interface], interface, version, bound)
        return bound

    def tap(self, char):
        """Presses and releases the key of a character, with Shift held in the modifiers if it needs it."""
        code, shifted = self.KEYS[char]
        now = int(time.monotonic() * 1000) & 0xFFFFFFFF
        if shifted:
            self.send(self.keyboard, 2, self.SHIFT, 0, 0, 0)  # modifiers: depressed, latched, locked, group
        self.send(self.keyboard, 1, now, code, 1)  # key pressed
        self.send(self.keyboard, 1, now, code, 0)  # key released
        if shifted:
            self.send(self.keyboard, 2, 0, 0, 0, 0)

    def buffer(self, pixel_format, width, height, stride):
        """A shared-memory buffer and its mapping, made once for each shape."""
        shape = (pixel_format, width, height, stride)
        if shape not in self.buffers:
            fd = os.memfd_create("screen-copy")
            os.ftruncate(fd, stride * height)
            pool, buffer = self.new_id(), self.new_id()
            self.send(self.shm, 0, pool, stride * height, fd=fd)  # create_pool
            self.send(pool, 0, buffer, 0, width, height, stride, pixel_format)  # create_buffer
            self.buffers[shape] = (buffer, mmap.mmap(fd, stride * height))
            os.close(fd)
        return self.buffers[shape]

    def capture(self, x, y, width, height):
        """The pixels of a region of the output, as the compositor's next frame shows it."""
        frame = self.new_id()
        self.send(self.copier, 1, frame, 0, self.output, x, y, width, height)  # capture_output_region, no cursor
        while True:
            opcode, payload = self.next_of(frame)
            if opcode == 0:  # buffer: format, width, height, stride
                buffer, pixels = self.buffer(*struct.unpack_from("=IIII", payload))
                self.send(frame, 0, buffer)  # copy
            elif opcode == 2:  # ready
                break
            elif opcode == 3:
                raise RuntimeError("screen copy failed")
        self.send(frame, 1)  # destroy
        return pixels[:]


class SwayIpc:
    RUN_COMMAND = 0
    GET_TREE = 4

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)

    def close(self):
        self.sock.close()

    def ask(self, kind, text=""):
        data = text.encode()
        self.sock.sendall(b"i3-ipc" + struct.pack("=II", len(data), kind) + data)
        length = struct.unpack("=I", self.read(14)[6:10])[0]
        return json.loads(self.read(length))

    def read(self, size):
        data = b""
        while len(data) < size:
            more = self.sock.recv(size - len(data))
            if not more:
                raise ConnectionError("sway closed its IPC socket")
            data += more
        return data

    def command(self, text):
        for reply in self.ask(self.RUN_COMMAND, text):
            if not reply.get("success"):
                raise RuntimeError(f"sway: {text}: {reply.get('error')}")


class View:
    """A sway window: its container id, and its rectangle on the output once asked for."""

    def __init__(self, con, rect):
        self.con, self.rect = con, rect


class Sway:
    """A private headless sway for Wayland-only terminals: windows float at their own size, top left."""
    has_keyboard = True
    CONFIG = ("xwayland disable\n"
              "output HEADLESS-1 mode 2560x1600@60Hz\n"
              "default_border none\n"
              "default_floating_border none\n"
              'for_window [app_id=".*"] floating enable, move position 0 0\n')

    def __init__(self, env):
        runtime = env["XDG_RUNTIME_DIR"]
        config = os.path.join(env["HOME"], "sway.config")
        with open(config, "w") as out:
            out.write(self.CONFIG)
        command = ["sway", "--config", config]
        if os.geteuid() == 0:
            # sway will not run as root; in a user namespace of its own it runs as an ordinary user.
            command = ["unshare", "--user", "--map-user=1000", "--map-group=1000"] + command
        server_env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=dict(server_env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                                                WLR_LIBINPUT_NO_DEVICES="1"))
        deadline = time.monotonic() + 10
        while not (glob.glob(f"{runtime}/wayland-[0-9]") and glob.glob(f"{runtime}/sway-ipc.*.sock")):
            if time.monotonic() > deadline or self.server.poll() is not None:
                self.close()
                raise ServerFailed("sway did not start" + (" in its user namespace (unshare)"
                                                            if os.geteuid() == 0 else ""))
            time.sleep(0.05)
        socket_path = glob.glob(f"{runtime}/wayland-[0-9]")[0]
        self.env = dict(server_env, WAYLAND_DISPLAY=os.path.basename(socket_path))
        self.ipc = SwayIpc(glob.glob(f"{runtime}/sway-ipc.*.sock")[0])
        self.wayland = Wayland(socket_path)

    def close(self):
        for client in ("wayland", "ipc"):
            if hasattr(self, client):
                getattr(self, client).close()
        self.server.terminate()
        self.server.wait()

    def views(self):
        """Container id → rectangle of every window."""
        found = {}

        def walk(node):
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                if child.get("pid"):
                    found[child["id"]] = child["rect"]
                walk(child)
        walk(self.ipc.ask(SwayIpc.GET_TREE))
        return found

    def windows(self):
        return set(self.views())

    def image(self, window, height=None):
        if window.rect is None:
            window.rect = self.views()[window.con]
        r = window.rect
        h = r["height"] if height is None else min(height, r["height"])
        return self.wayland.capture(r["x"], r["y"], r["width"], h)

    def new_windows(self, known):
        """The new windows that are at least 100x100 (sway lists mapped windows only)."""
        return [View(con, rect) for con, rect in self.views().items()
                if con not in known and rect["width"] >= 100 and rect["height"] >= 100]

    def size(self, window):
        rect = self.views()[window.con]
        return rect["width"], rect["height"]

    def resize(self, window, width, height):
        self.ipc.command(f"[con_id={window.con}] resize set width {width} px height {height} px")
        window.rect = None  # the client takes its new size in its own time

    def focus(self, window):
        self.ipc.command(f"[con_id={window.con}] focus")

    def key(self, char):
        self.wayland.tap(char)
        self.wayland.roundtrip()

    def watch(self, window):
        pass

    def unwatch(self, window):
        pass

    def rearm(self, window):
        pass

    def wait_change(self, window, picture, before, limit):
        """The monotonic time at which picture() first differs from `before`: each screen copy waits
        for the compositor's next frame, so the reads are paced by its frames, not a busy loop."""
        deadline = time.monotonic() + limit
        while picture() == before and time.monotonic() < deadline:
            pass
        return time.monotonic()

    def type_line(self, text):
        for char in text + "\n":
            self.wayland.tap(char)
            time.sleep(0.002)
        self.wayland.roundtrip()


class CageView:
    """cage's one window: the whole output, the newest client shown full-screen."""
    rect = None


class Cage:
    """A private headless cage for foot beside sway: a kiosk compositor with no window manager,
    its one 1280x720 output showing the newest window full-screen without decorations, so foot's
    8x14-pixel cells (below) make a grid of 160x51. cage offers screen copies but no virtual
    keyboard: the shell in foot reads the lines this script types from a FIFO instead, so foot is
    timed here for start-up, memory and `cat` only."""
    SIZE = (1280, 720)
    has_keyboard = False

    def __init__(self, env):
        runtime = os.path.join(env["HOME"], "cage-run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.fifo = os.path.join(env["HOME"], "cage-input")
        if not os.path.exists(self.fifo):
            os.mkfifo(self.fifo, 0o600)
        with open(os.path.join(env["HOME"], "cage-loop.sh"), "w") as out:
            out.write(f'while :; do printf "$ "; IFS= read -r line < {self.fifo} || continue; eval "$line"; done\n')
        # The compositor's own client only keeps it running; terminals connect beside it.
        command = ["cage", "-d", "--", "sleep", "2147483647"]
        if os.geteuid() == 0:
            # As root in a user namespace, as sway; with a network namespace of its own, so the
            # X display its Xwayland binds cannot meet another server's.
            command = ["unshare", "--user", "--net", "--map-user=1000", "--map-group=1000"] + command
        server_env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        server_env["XDG_RUNTIME_DIR"] = runtime
        self.server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=dict(server_env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                                                WLR_LIBINPUT_NO_DEVICES="1"))
        deadline = time.monotonic() + 10
        while not glob.glob(f"{runtime}/wayland-[0-9]"):
            if time.monotonic() > deadline or self.server.poll() is not None:
                self.close()
                raise ServerFailed("cage did not start")
            time.sleep(0.05)
        socket_path = glob.glob(f"{runtime}/wayland-[0-9]")[0]
        self.env = dict(server_env, WAYLAND_DISPLAY=os.path.basename(socket_path))
        try:
            self.wayland = Wayland(socket_path, keyboard=False)
        except (RuntimeError, ConnectionError) as failure:
            self.close()
            raise ServerFailed(f"cage: {failure}")
        self.launches = 0

    def close(self):
        if hasattr(self, "wayland"):
            self.wayland.close()
        self.server.terminate()
        self.server.wait()

    def windows(self):
        return set()

    def new_windows(self, known):
        return [CageView()]

    def image(self, window, height=None):
        h = self.SIZE[1] if height is None else min(height, self.SIZE[1])
        return self.wayland.capture(0, 0, self.SIZE[0], h)

    def size(self, window):
        return self.SIZE

    def focus(self, window):
        pass

    def type_line(self, text):
        """Hands the line to the shell's FIFO loop (it reads one line each time it opens it)."""
        deadline = time.monotonic() + 10
        while True:
            try:
                fd = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:  # no reader yet: the shell is still starting or running a command
                if time.monotonic() > deadline:
                    raise TimeoutError("the shell under cage does not read its FIFO")
                time.sleep(0.01)
        try:
            os.set_blocking(fd, True)
            os.write(fd, (text + "\n").encode())
        finally:
            os.close(fd)


def pty_ceiling(folder, workload, grid):
    """MB/s of `cat` of the workload on a new pseudo-terminal of the grid's size read back by one
    thread in 64 KiB reads (into one buffer) and thrown away: what the kernel's terminal path
    gives any terminal on this machine, measured beside the terminals in the same run."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", grid[1], grid[0], 0, 0))
    buffer = bytearray(65536)
    started, used = time.monotonic(), time.thread_time()
    cat = subprocess.Popen(["cat", os.path.join(folder, workload)], stdin=slave, stdout=slave,
                           stderr=slave, start_new_session=True)
    os.close(slave)
    total = 0
    try:
        while True:
            try:
                got = os.readv(master, [buffer])
            except OSError:  # EIO once cat has closed the terminal
                break
            if got == 0:
                break
            total += got
    finally:
        ended, cpu = time.monotonic(), time.thread_time() - used
        cat.wait()
        os.close(master)
    return total / (ended - started) / 1e6, cpu


def run_ceiling(folder):
    result = {}
    for workload in ("ascii", "colour"):
        result[f"cat {workload} MB/s"], result[f"cat {workload} CPU s"] = pty_ceiling(folder, workload, LARGE)
    result["cat ascii 4th MB/s"], _ = pty_ceiling(folder, "ascii", LARGE)
    return result


def first_frame(display, known, started):
    """Seconds until a new window shows more than one colour, and the window."""
    while time.monotonic() - started < STARTUP_LIMIT:
        for window in display.new_windows(known):
            try:
                if not one_colour(display.image(window)):
                    return time.monotonic() - started, window
            except Exception:  # an X window gone between the listing and the picture
                continue
        time.sleep(0.002)
    raise TimeoutError("no first frame")


def memory_mb(pid):
    """PSS, USS (private clean and dirty pages) and anonymous memory of a process, in MB. A
    library's pages count in USS only while no other process maps them, so USS moves with what
    else runs on the machine; anonymous memory (heap, stacks, GL buffers, relocated data) does not."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in ("Pss", "Private_Clean", "Private_Dirty", "Anonymous"):
                fields[name] = int(rest.split()[0]) / 1024
    return (fields.get("Pss", float("nan")), fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0),
            fields.get("Anonymous", float("nan")))


def percentile(samples, fraction):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def echo_figures(samples):
    return statistics.median(samples), percentile(samples, 0.95), max(samples)


def changed_box(before, after, width):
    """The bounding box (x, y, width, height) of the pixels that differ between two pictures."""
    stride = width * 4
    rows = [y for y in range(len(before) // stride) if before[y * stride:(y + 1) * stride] != after[y * stride:(y + 1) * stride]]
    if not rows:
        return None
    columns = [x for x in range(width) for y in (rows[0], rows[-1], rows[len(rows) // 2])
               if before[y * stride + 4 * x:y * stride + 4 * x + 4] != after[y * stride + 4 * x:y * stride + 4 * x + 4]]
    return min(columns), rows[0], max(columns) - min(columns) + 1, rows[-1] - rows[0] + 1


def grid_of(display, folder):
    path = os.path.join(folder, "size")
    if os.path.exists(path):
        os.unlink(path)
    display.type_line(f"stty size > {path}.tmp; mv {path}.tmp {path}; clear")
    wait_for(path, 10)
    rows, cols = open(path).read().split()
    return int(cols), int(rows)


def set_grid(display, folder, window, grid, fixed):
    """Resizes a window whose grid the command line could not set, from its measured cell size."""
    if fixed:
        return grid_of(display, folder)
    for _ in range(3):
        cols, rows = grid_of(display, folder)
        if (cols, rows) == grid:
            break
        width, height = display.size(window)
        cell_w, cell_h = width / (cols + 2), height / (rows + 3)
        display.resize(window, int(width + (grid[0] - cols) * cell_w), int(height + (grid[1] - rows) * cell_h))
        time.sleep(0.5)
    return grid_of(display, folder)


def start_echo(display, folder):
    ready = os.path.join(folder, "echo-ready")
    if os.path.exists(ready):
        os.unlink(ready)
    display.type_line(f"/usr/bin/python3 {folder}/echo.py {ready}")
    wait_for(ready, 10)
    time.sleep(0.3)


def echo_samples(display, window, keys, picture, log=None):
    """ms from each key until picture() changes (the echo program must be running); log(pressed, ms)
    hears of each key."""
    samples = []
    display.watch(window)
    try:
        for i in range(keys):
            display.rearm(window)
            before = picture()
            started = time.monotonic()
            display.key("a" if i % 2 == 0 else "b")
            samples.append((display.wait_change(window, picture, before, 2) - started) * 1000)
            if log:
                log(started, samples[-1])
            time.sleep(random.uniform(0.05, 0.1))
    finally:
        display.unwatch(window)
    return samples


def first_key(display, window):
    """ms from the first key after the window took the focus until the shell's echo of it is on
    screen (then erased): whatever a terminal does at its first key press is in this one."""
    sample = echo_samples(display, window, 1, lambda: display.image(window, 160))[0]
    display.key("BackSpace")
    time.sleep(0.3)
    return sample


def probe_keys(display, folder, window, keys):
    start_echo(display, folder)
    samples = echo_samples(display, window, keys, lambda: display.image(window, 160))
    display.key("q")
    time.sleep(0.3)
    return echo_figures(samples)


def terminals(ombry, before, folder):
    """Name → (display server, command for a grid) of each terminal that is installed."""
    found = {"ombry": (XServer, lambda grid: [ombry])}
    if before:
        found["ombry-before"] = (XServer, lambda grid: [before])
    peers = [
        ("alacritty", ["alacritty"], XServer,
         lambda grid: ["alacritty", "-o", f"window.dimensions.columns={grid[0]}",
                       "-o", f"window.dimensions.lines={grid[1]}", "-e", "bash", "-l"]),
        ("xterm", ["xterm"], XServer, lambda grid: ["xterm", "-geometry", f"{grid[0]}x{grid[1]}", "-e", "bash", "-l"]),
        # alacritty's default face and size (fontconfig's monospace at 11.25 pt); foot's own is 8 pt.
        ("foot", ["foot", "sway"], Sway,
         lambda grid: ["foot", f"--window-size-chars={grid[0]}x{grid[1]}", "--font=monospace:size=11.25",
                       "bash", "-l"]),
        # Under cage, full-screen in its 1280x720 output: 8x14-pixel cells give 160x51 (foot's
        # line height is in points of the output's 75 dpi fallback).
        ("foot-cage", ["foot", "cage"], Cage,
         lambda grid: ["foot", "--font=monospace:pixelsize=13", "-o", "pad=0x0", "-o", "line-height=10.2",
                       "bash", "--norc", os.path.join(folder, "cage-loop.sh")]),
    ]
    for name, packages, server, command in peers:
        missing = " ".join(p for p in packages if shutil.which(p) is None)
        if missing:
            print(f"whole-program: {name} left out: {missing} not installed ({INSTALL_HINT})")
        else:
            found[name] = (server, command)
    return found


@contextlib.contextmanager
def launched(display, folder, command, settle=1.0):
    """A terminal started in a session of its own, its first frame awaited and its window focused
    (then `settle` seconds left to it); yields (process, window, start-up seconds) and ends the
    whole session afterwards."""
    known = display.windows()
    started = time.monotonic()
    process = subprocess.Popen(command, env=display.env, cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        seconds, window = first_frame(display, known, started)
        display.focus(window)
        time.sleep(settle)
        yield process, window, seconds
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def put_echo(result, label, figures):
    for name, value in zip(("p50", "p95", "max"), figures):
        result[f"key {name} ms {label}"] = value


def timed_cat(display, folder, workload):
    """MB/s of one `cat` of the workload typed into the terminal's shell."""
    done = os.path.join(folder, workload + ".ns")
    if os.path.exists(done):
        os.unlink(done)
    display.type_line(f"sh {folder}/t.sh {folder} {workload}")
    wait_for(done, WORKLOAD_LIMIT)
    seconds = int(open(done).read()) / 1e9
    return os.path.getsize(os.path.join(folder, workload)) / 1e6 / seconds


# The ASCII `cat`s in a row into one window: the first fills an empty history, the last a full one.
CATS_IN_A_ROW = 4


def run_one(display, folder, name, command, grid, keys):
    result = {}
    with launched(display, folder, command(grid)) as (process, window, seconds):
        result["start-up s"] = seconds
        if display.has_keyboard:
            result["first key ms"] = first_key(display, window)
        ours = name.startswith("ombry")
        actual = set_grid(display, folder, window, grid, not ours)
        result["grid"] = f"{actual[0]}x{actual[1]}"
        time.sleep(IDLE_SECONDS)
        result["idle PSS MB"], result["idle USS MB"], result["idle anon MB"] = memory_mb(process.pid)
        used, drawn = cpu_seconds(process.pid), cpu_seconds(process.pid, drawing_thread)
        faults = minor_faults(process.pid)
        result["cat ascii MB/s"] = timed_cat(display, folder, "ascii")
        result["cat ascii CPU s"] = cpu_seconds(process.pid) - used
        result["cat ascii faults"] = minor_faults(process.pid) - faults
        if ours:
            result["cat ascii drawing CPU s"] = cpu_seconds(process.pid, drawing_thread) - drawn
        for _ in range(CATS_IN_A_ROW - 1):
            used, faults = cpu_seconds(process.pid), minor_faults(process.pid)
            result["cat ascii 4th MB/s"] = timed_cat(display, folder, "ascii")
            result["cat ascii 4th CPU s"] = cpu_seconds(process.pid) - used
            result["cat ascii 4th faults"] = minor_faults(process.pid) - faults
        result["first / 4th cat"] = result["cat ascii MB/s"] / result["cat ascii 4th MB/s"]
        used, drawn = cpu_seconds(process.pid), cpu_seconds(process.pid, drawing_thread)
        result["cat colour MB/s"] = timed_cat(display, folder, "colour")
        result["cat colour CPU s"] = cpu_seconds(process.pid) - used
        if ours:
            result["cat colour drawing CPU s"] = cpu_seconds(process.pid, drawing_thread) - drawn
        if not display.has_keyboard:
            return result
        put_echo(result, f"{grid[0]}x{grid[1]}", probe_keys(display, folder, window, keys))
        if ours:
            set_grid(display, folder, window, SMALL, False)
        else:
            width, height = display.size(window)
            display.resize(window, width * SMALL[0] // actual[0], height * SMALL[1] // actual[1])
            time.sleep(0.5)
        small = grid_of(display, folder)
        put_echo(result, f"{SMALL[0]}x{SMALL[1]}", probe_keys(display, folder, window, keys))
        result["small grid"] = f"{small[0]}x{small[1]}"
    return result


# The first keys of a new window: this many, typed from EARLY_FROM to EARLY_UNTIL seconds after
# its first frame, evenly spread.
EARLY_KEYS = 10
EARLY_FROM = 0.5
EARLY_UNTIL = 6.0


def run_early_keys(display, folder, command, launches, key_log=None, name="ombry"):
    """ms from each of the first keys typed into a new window until the shell's echo of it is on
    screen, over several launches: whatever a window readies in its first seconds (its drawing's
    switch-over, first allocations) meets the keys typed meanwhile."""
    samples, worst = [], []
    for _ in range(launches):
        with launched(display, folder, command(LARGE), settle=0) as (process, window, _):
            shown = time.monotonic()
            picture = lambda: display.image(window, 160)
            mine = []
            display.watch(window)
            try:
                for i in range(EARLY_KEYS):
                    due = shown + EARLY_FROM + i * (EARLY_UNTIL - EARLY_FROM) / (EARLY_KEYS - 1)
                    time.sleep(max(0.0, due - time.monotonic()))
                    display.rearm(window)
                    before = picture()
                    pressed = time.monotonic()
                    display.key("a")
                    mine.append((display.wait_change(window, picture, before, 2) - pressed) * 1000)
                    if key_log:
                        print(f"{pressed:.6f} {name} first-key-{i}-at-{pressed - shown:.2f}s {mine[-1]:.3f}",
                              file=key_log, flush=True)
            finally:
                display.unwatch(window)
            samples += mine
            worst.append(max(mine))
    return {"early key p50 ms": statistics.median(samples), "early key max ms": max(samples),
            "launches": launches, "worst key of each launch ms": " ".join(f"{w:.1f}" for w in worst)}


# Seconds without input or output after which a blinking cursor stops (TerminalSurfaceView's
# cursorBlinkIdleLimit), and the pictures taken to see it blink.
BLINK_IDLE_LIMIT = 10
BLINK_PICTURES = 16
BLINK_PICTURE_SECONDS = 0.2
CPU_SECONDS = 5


def drawing_thread(pid, task):
    """Ombry's GUI thread, which draws every pane, or one of the software rasteriser's threads."""
    if task == str(pid):
        return True
    try:
        with open(f"/proc/{pid}/task/{task}/comm") as comm:
            return comm.read().startswith("llvmpipe")
    except OSError:
        return False


def cpu_seconds(pid, counted=None):
    """CPU time of every thread of the process so far, or of those `counted(pid, task)` picks
    (the scheduler's nanoseconds)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        if counted and not counted(pid, task):
            continue
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except (OSError, IndexError, ValueError):  # a thread that ended meanwhile
            continue
    return total / 1e9


def minor_faults(pid):
    """The process's minor page faults so far, every thread's, ended ones included."""
    with open(f"/proc/{pid}/stat") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[7])


def cpu_percent(pid, seconds):
    used, started = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - used) / (time.monotonic() - started) * 100


def distinct_pictures(display, window):
    seen = set()
    for _ in range(BLINK_PICTURES):
        seen.add(display.image(window, 160))
        time.sleep(BLINK_PICTURE_SECONDS)
    return len(seen)


def run_blink(display, folder, command):
    """A window whose program asked for a blinking cursor (DECSCUSR 1), left alone: the pictures
    of its top rows while it blinks and after the blink stopped, and the process's CPU in each."""
    result = {}
    with launched(display, folder, command(LARGE)) as (process, window, _):
        grid_of(display, folder)
        display.type_line("printf '\\033[1 q'")
        typed = time.monotonic()
        time.sleep(1)
        result["pictures while blinking"] = distinct_pictures(display, window)
        result["CPU % while blinking"] = cpu_percent(process.pid, CPU_SECONDS)
        time.sleep(max(0.0, typed + BLINK_IDLE_LIMIT + 1 - time.monotonic()))
        result["pictures after it stopped"] = distinct_pictures(display, window)
        result["CPU % after it stopped"] = cpu_percent(process.pid, CPU_SECONDS)
    return result


def run_flood(display, folder, command, keys, key_log=None, name="ombry"):
    """Four panes: the first waits for a signal file, then floods; the last, the focused one, runs
    the echo program. Its echo is timed idle, then while the first pane floods. The flood's first
    `cat` runs while nobody types: its MB/s is the background pane's throughput alone."""
    go, stop = os.path.join(folder, "flood-go"), os.path.join(folder, "flood-stop")
    alone = os.path.join(folder, "flood-alone.ns")
    count = os.path.join(folder, "flood-count")
    for path in (go, stop, alone, count):
        if os.path.exists(path):
            os.unlink(path)
    result = {}
    def logger(phase):
        if not key_log:
            return None
        return lambda pressed, ms: print(f"{pressed:.6f} {name} {phase} {ms:.3f}", file=key_log, flush=True)

    with launched(display, folder, command(LARGE)) as (process, window, _):
        result["grid"] = "{}x{}".format(*set_grid(display, folder, window, LARGE, False))
        display.type_line(f"while [ ! -e {go} ]; do sleep 0.1; done; "
                          f"s=$(date +%s%N); cat {folder}/colour; e=$(date +%s%N); "
                          f"echo $((e-s)) > {alone}.tmp; mv {alone}.tmp {alone}; "
                          f"n=0; while [ ! -e {stop} ]; do cat {folder}/colour; n=$((n+1)); echo $n > {count}; done")
        # The flooding pane keeps the top half; the bottom half is split in three.
        for keys_of_split in ("ctrl+shift+super+d", "ctrl+shift+d", "ctrl+shift+d"):
            display.chord(keys_of_split)
            time.sleep(1.5)
        start_echo(display, folder)
        g = window.get_geometry()
        whole = (0, 0, g.width, g.height)
        before = display.image(window, region=whole)
        display.key("b")  # the samples begin with "a", so the first one changes the cell
        time.sleep(0.5)
        box = changed_box(before, display.image(window, region=whole), g.width)
        if box is None:
            raise RuntimeError("the echo pane did not draw the typed key")
        # The echoed cell with a margin; only the echo pane's own pixels are compared.
        x, y = max(0, box[0] - 4), max(0, box[1] - 4)
        region = (x, y, min(box[2] + 8, g.width - x), min(box[3] + 8, g.height - y))
        result["echo cell"] = f"{region[2]}x{region[3]} at {x},{y} of {g.width}x{g.height}"
        picture = lambda: display.image(window, region=region)
        idle = echo_samples(display, window, keys, picture, logger("idle"))
        put_echo(result, "idle pane", echo_figures(idle))
        open(go, "w").close()
        wait_for(alone, WORKLOAD_LIMIT)
        result["flood alone MB/s"] = os.path.getsize(os.path.join(folder, "colour")) / (int(open(alone).read()) / 1e9) / 1e6
        time.sleep(1)
        read_before, started = flood_progress(folder, count), time.monotonic()
        flooded = echo_samples(display, window, keys, picture, logger("flood"))
        read_after, ended = flood_progress(folder, count), time.monotonic()
        if read_before is not None and read_after is not None:
            result["flood while typed MB/s"] = (read_after - read_before) / (ended - started) / 1e6
        put_echo(result, "beside a flood", echo_figures(flooded))
        open(stop, "w").close()
        result[SAMPLES] = {"idle pane": idle, "beside a flood": flooded}
        for name in ("p50", "p95", "max"):
            result[f"flood/idle {name}"] = result[f"key {name} ms beside a flood"] / result[f"key {name} ms idle pane"]
    return result


def flood_progress(folder, count):
    """Bytes the flooding pane's loop of cats has read so far: the finished cats, and the file
    offset of the one running (the terminal has taken all but what the pty buffers hold)."""
    for _ in range(20):  # a cat may end between the look-up and the reading of its offset
        read = flood_offset(folder, count)
        if read is not None:
            return read
        time.sleep(0.01)
    return None


def flood_offset(folder, count):
    source = os.path.join(folder, "colour")
    finished = int(open(count).read() or 0) if os.path.exists(count) else 0
    running = subprocess.run(["pgrep", "-n", "-f", f"^cat {source}$"], capture_output=True, text=True).stdout.split()
    if not running:
        return None
    try:
        for name in os.listdir(f"/proc/{running[0]}/fd"):
            if os.readlink(f"/proc/{running[0]}/fd/{name}") == source:
                with open(f"/proc/{running[0]}/fdinfo/{name}") as info:
                    offset = int(info.readline().split()[1])
                return finished * os.path.getsize(source) + offset
    except OSError:  # that cat ended meanwhile
        return None
    return None


# The pseudo-terminal read back by one thread: the ceiling of `cat` for every terminal.
CEILING = "pty ceiling"

# The raw key-echo samples of a 4-pane run, pooled over the runs; not printed run by run.
SAMPLES = "samples"


def pooled_flood(runs):
    """p50 and p95 of every run's samples together, idle and beside the flood, and their ratios."""
    rows = {}
    for label in ("idle pane", "beside a flood"):
        pooled = [s for r in runs for s in r[SAMPLES][label]]
        rows[label] = (statistics.median(pooled), percentile(pooled, 0.95), len(pooled))
    return rows


# How long a hidden pane keeps its drawing resources before it lets them go (TerminalSurfaceView).
RELEASE_SECONDS = 3


def run_tabs(display, folder, command, tabs):
    """Memory with one tab, then with more: each new tab's shell answers before the next opens."""
    result = {}
    with launched(display, folder, command(LARGE)) as (process, window, _):
        grid_of(display, folder)
        time.sleep(IDLE_SECONDS)
        result["1 tab PSS MB"], result["1 tab USS MB"], result["1 tab anon MB"] = memory_mb(process.pid)
        for tab in range(1, tabs):
            display.chord("ctrl+shift+t")
            time.sleep(0.3)
            grid_of(display, folder)
        time.sleep(RELEASE_SECONDS + IDLE_SECONDS)
        result[f"{tabs} tabs PSS MB"], result[f"{tabs} tabs USS MB"], result[f"{tabs} tabs anon MB"] = (
            memory_mb(process.pid))
        for kind in ("PSS", "USS", "anon"):
            result[f"each extra tab {kind} MB"] = (
                (result[f"{tabs} tabs {kind} MB"] - result[f"1 tab {kind} MB"]) / (tabs - 1))
    return result


def cores(text):
    """The cores of a list like 0-3 or 0,2,5-7."""
    found = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        found.update(range(int(first), int(last or first) + 1))
    return found


def medians(runs, key):
    values = [r[key] for r in runs if key in r]
    return statistics.median(values) if values else None


def cell(value):
    return "-" if value is None else f"{value:.3g}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--ombry", default=os.path.join(root, "build", "app", "Ombry"))
    parser.add_argument("--before", help="another Ombry build to measure beside it (ombry-before)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--tabs", type=int, default=10)
    parser.add_argument("--skip", nargs="*", default=[], choices=["first-keys", "blink", "ceiling"],
                        help="cases left out of the run")
    parser.add_argument("--launches", type=int, default=10,
                        help="launches of each terminal whose first keys are timed, spread over the runs")
    parser.add_argument("--only", nargs="*", help="terminals to run (default: all found)")
    parser.add_argument("--no-panes", action="store_true", help="leave out Ombry's 4-pane and tab cases")
    parser.add_argument("--panes-only", action="store_true",
                        help="only Ombry's 4-pane case (each build given), run after run")
    parser.add_argument("--cores", default="0-3", help="the cores every program of the run is pinned to")
    parser.add_argument("--key-log", type=argparse.FileType("w"), help="each 4-pane key's press time and ms")
    args = parser.parse_args()
    os.sched_setaffinity(0, cores(args.cores))
    if XLIB_MISSING is not None:
        sys.exit(f"whole-program: python3-xlib is missing for {sys.executable} ({INSTALL_HINT}, or apt-get install "
                 "python3-xlib, for Debian's /usr/bin/python3)")
    need("Xvfb", "xvfb")
    need("xdotool", "xdotool")
    if not os.access(args.ombry, os.X_OK):
        sys.exit(f"whole-program: {args.ombry} is not built (scripts/build Ombry)")

    # A run stopped by a signal still stops its servers and terminals and removes its folder.
    for stop in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(stop, lambda number, _frame: sys.exit(128 + number))
    folder = tempfile.mkdtemp(prefix="ombry-whole-program-")
    with contextlib.ExitStack() as cleanup:
        cleanup.callback(shutil.rmtree, folder, ignore_errors=True)
        os.chmod(folder, 0o700)
        write_workloads(folder, args.mib)
        write_helpers(folder)
        env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=f"{folder}/config", XDG_DATA_HOME=f"{folder}/data",
                   XDG_RUNTIME_DIR=f"{folder}/run", LIBGL_ALWAYS_SOFTWARE="1", SHELL="/bin/bash")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env.pop("WAYLAND_DISPLAY", None)
        found = terminals(args.ombry, args.before, folder)
        if args.only:
            found = {k: v for k, v in found.items() if k in args.only}
        displays = {}
        for server, _ in found.values():
            if server not in displays:
                try:
                    displays[server] = server(env)
                except ServerFailed as failure:
                    if server is XServer:
                        sys.exit(f"whole-program: {failure}")
                    left_out = [name for name, (s, _) in found.items() if s is server]
                    print(f"whole-program: {', '.join(left_out)} left out: {failure}")
                    continue
                cleanup.callback(displays[server].close)
        found = {name: entry for name, entry in found.items() if entry[0] in displays}
        # Ombry's own cases: 4 panes with one flooding, and tabs; each Ombry build measured alike.
        cases = []
        if not args.panes_only:
            launches = -(-args.launches // args.runs)
            for name, (server, command) in found.items():
                if server.has_keyboard and "first-keys" not in args.skip:
                    cases.append((f"{name} first keys", server,
                                  lambda display, command=command, name=name: run_early_keys(
                                      display, folder, command, launches, args.key_log, name)))
            for name in (n for n in found if n.startswith("ombry") and "blink" not in args.skip):
                server, command = found[name]
                cases.append((f"{name} blinking cursor", server,
                              lambda display, command=command: run_blink(display, folder, command)))
        if not args.no_panes:
            for name in (n for n in found if n.startswith("ombry")):
                server, command = found[name]
                cases.append((f"{name} 4 panes", server,
                              lambda display, command=command, name=name: run_flood(
                                  display, folder, command, args.keys, args.key_log, name)))
                if not args.panes_only:
                    cases.append((f"{name} {args.tabs} tabs", server,
                                  lambda display, command=command: run_tabs(display, folder, command, args.tabs)))
        load_before = os.getloadavg()
        results = {name: [] for name in found}
        if not args.panes_only and "ceiling" not in args.skip:
            results[CEILING] = []
        case_results = {name: [] for name, _, _ in cases}
        for run in range(args.runs):
            jobs = [(name, server, lambda display, command=command, name=name:
                     run_one(display, folder, name, command, LARGE, args.keys), results)
                    for name, (server, command) in found.items() if not args.panes_only]
            if CEILING in results:
                jobs.insert(0, (CEILING, None, lambda display: run_ceiling(folder), results))
            # Every other run takes the terminals and the builds' cases in the other order, so none
            # always goes first: with one order the first terminal of each run had the slower first
            # `cat` into its fresh window in every run, two copies of one build alike.
            if run % 2:
                jobs.reverse()
            ordered = cases if run % 2 == 0 else list(reversed(cases))
            jobs += [(name, server, case, case_results) for name, server, case in ordered]
            for name, server, job, into in jobs:
                try:
                    result = job(displays.get(server))
                    into[name].append(result)
                except Exception as failure:  # a failed run is reported and the others go on
                    result = f"failed: {failure!r}"
                shown = {k: v for k, v in result.items() if k != SAMPLES} if isinstance(result, dict) else result
                print(f"run {run + 1} {name}: {shown}", flush=True)
        load_after = os.getloadavg()
        late = sum(getattr(d, "reads_without_damage", 0) for d in displays.values())
        if late:
            print(f"whole-program: {late} echoes were seen by a read that no damage report woke, up to 20 ms late")

        large, small = f"{LARGE[0]}x{LARGE[1]}", f"{SMALL[0]}x{SMALL[1]}"
        keys = ["start-up s", "first key ms", "idle PSS MB", "idle USS MB", "idle anon MB", "cat ascii MB/s",
                "cat ascii 4th MB/s", "first / 4th cat", "cat colour MB/s", "cat ascii CPU s", "cat ascii 4th CPU s",
                "cat ascii faults", "cat ascii 4th faults", "cat colour CPU s",
                "cat ascii drawing CPU s", "cat colour drawing CPU s"]
        keys += [f"key {p} ms {grid}" for grid in (large, small) for p in ("p50", "p95", "max")]
        peers = [n for n in ("alacritty", "foot", "foot-cage", CEILING) if n in results and results[n]]
        print(f"\npinned to cores {args.cores}; medians of {args.runs} runs; load average before {load_before[0]:.2f} {load_before[1]:.2f}, "
              f"after {load_after[0]:.2f} {load_after[1]:.2f}")
        print("| measure | " + " | ".join(results) + "".join(f" | ombry / {p}" for p in peers) + " |")
        print("| --- |" + " --- |" * (len(results) + len(peers)))
        for key in keys:
            values = {name: medians(results[name], key) for name in results}
            ratios = []
            for peer in peers:
                ours, theirs = values.get("ombry"), values[peer]
                ratios.append(f"{ours / theirs:.2f}x" if ours is not None and theirs else "-")
            print(f"| {key} | " + " | ".join(cell(values[n]) for n in results)
                  + "".join(f" | {r}" for r in ratios) + " |")
        grids = [f"{name} {results[name][0].get('grid')}/{results[name][0].get('small grid')}"
                 for name in results if results[name] and name != CEILING]
        print("grids (large/small): " + ", ".join(grids))
        for name, runs in case_results.items():
            if not runs:
                continue
            print(f"\n| {name} | median of {len(runs)} |\n| --- | --- |")
            for key, value in runs[0].items():
                if key == SAMPLES:
                    continue
                if isinstance(value, str):
                    value = " / ".join(r[key] for r in runs) if key.startswith("worst") else value
                elif key.endswith("max ms"):  # the worst over every run
                    value = f"{max(r[key] for r in runs):.3g} (the worst of {len(runs)} runs)"
                elif key == "launches":
                    value = sum(r[key] for r in runs)
                else:
                    value = cell(medians(runs, key))
                print(f"| {key} | {value} |")
            if SAMPLES in runs[0]:
                rows = pooled_flood(runs)
                for label, (p50, p95, count) in rows.items():
                    print(f"| pooled {label} p50 / p95 ms ({count} keys) | {cell(p50)} / {cell(p95)} |")
                idle, flooded = rows["idle pane"], rows["beside a flood"]
                print(f"| pooled flood/idle p50 / p95 | {flooded[0] / idle[0]:.2f}x / {flooded[1] / idle[1]:.2f}x |")


if __name__ == "__main__":
    main()
