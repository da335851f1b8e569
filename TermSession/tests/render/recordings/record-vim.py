#!/usr/bin/env python3
# Records what vim writes to a 60x16 terminal while it shows a small C++ file with syntax
# colours (vim.vt); run once, by hand, to refresh the recording.
import fcntl, os, pty, struct, sys, tempfile, termios, time

source = '#include <vector>\n\nint main() {\n    auto x = a -> b != c;\n    return 0; // done\n}\n'
folder = tempfile.mkdtemp()
path = os.path.join(folder, 'main.cpp')
open(path, 'w').write(source)
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(TERM='xterm-256color', LANG='C.UTF-8', HOME=folder)
    os.execvp('vim', ['vim', '-u', 'NONE', '-N', '-i', 'NONE', '-n', '+syntax on', '+set number',
                      '+set t_Co=256', '+call cursor(4, 12)', path])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 16, 60, 0, 0))
out = b''
deadline = time.time() + 3
while time.time() < deadline:
    try:
        import select
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            out += os.read(fd, 65536)
    except OSError:
        break
os.write(fd, b'\x1b:qa!\r')
time.sleep(0.3)
os.waitpid(pid, 0)
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'vim.vt'), 'wb').write(out)
print(len(out), 'bytes')
