#!/usr/bin/env python3
# A hostile SFTP version 3 server on standard input and output, for the transfer tests. Every
# path names the same file; what the file is depends on the mode:
#   endless SIZE       STAT says SIZE bytes; every READ is answered with all the bytes asked for
#                      and the end of the file never comes
#   more SIZE EXTRA    STAT says SIZE bytes; the file holds SIZE + EXTRA
#   unsized            STAT gives no size; every READ is answered in full, without end
#   exact SIZE         STAT says SIZE bytes and the file holds exactly that
import struct
import sys

STATUS_OK, STATUS_EOF, STATUS_FAILURE = 0, 1, 4
INIT, VERSION, OPEN, CLOSE, READ, LSTAT, STAT = 1, 2, 3, 4, 5, 7, 17
STATUS, HANDLE, DATA, ATTRS = 101, 102, 103, 105
ATTR_SIZE = 0x1

mode = sys.argv[1]
announced = None if mode == "unsized" else int(sys.argv[2])
if mode == "more":
    length = announced + int(sys.argv[3])
elif mode == "exact":
    length = announced
else:
    length = None  # never ends

source = sys.stdin.buffer
sink = sys.stdout.buffer


def read_exactly(count):
    data = b""
    while len(data) < count:
        chunk = source.read(count - len(data))
        if not chunk:
            sys.exit(0)
        data += chunk
    return data


def send(kind, body):
    sink.write(struct.pack(">IB", len(body) + 1, kind) + body)
    sink.flush()


def string(data):
    return struct.pack(">I", len(data)) + data


def status(request, code):
    send(STATUS, struct.pack(">II", request, code) + string(b"") + string(b""))


def attributes():
    if announced is None:
        return struct.pack(">I", 0)
    return struct.pack(">IQ", ATTR_SIZE, announced)


try:
    while True:
        size, kind = struct.unpack(">IB", read_exactly(5))
        body = read_exactly(size - 1)
        if kind == INIT:
            send(VERSION, struct.pack(">I", 3))
            continue
        (request,) = struct.unpack(">I", body[:4])
        if kind in (STAT, LSTAT):
            send(ATTRS, struct.pack(">I", request) + attributes())
        elif kind == OPEN:
            send(HANDLE, struct.pack(">I", request) + string(b"h"))
        elif kind == READ:
            (handle_length,) = struct.unpack(">I", body[4:8])
            offset, wanted = struct.unpack(">QI", body[8 + handle_length:20 + handle_length])
            if length is not None:
                wanted = max(0, min(wanted, length - offset))
            if wanted == 0:
                status(request, STATUS_EOF)
            else:
                send(DATA, struct.pack(">I", request) + string(b"x" * wanted))
        elif kind == CLOSE:
            status(request, STATUS_OK)
        else:
            status(request, STATUS_FAILURE)
except (BrokenPipeError, ConnectionResetError):
    sys.exit(0)
