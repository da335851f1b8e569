#!/usr/bin/env python3
"""A loopback HTTPS server for the model fetcher's tests. Serves on 127.0.0.1 with the given
certificate, writes its port to a file, and ends by itself after a bounded time.

Paths: /ok/N (200, N bytes), /status/CODE/N (that status, N bytes), /redirect/http and
/redirect/https (302 to an http or to a localhost https address of /ok/100), /stall/N (announces
N bytes, sends 10, then nothing), /cut/N (announces N bytes, sends 10 and closes), /drip (one byte every 100 ms), /flood (bytes without a
length, far more than any limit), /slow/N (N bytes in 1 KiB pieces every 50 ms), /trickle/RATE
(announces 10 MB, sends RATE bytes a second in eight pieces, just enough for any idle floor below
it), /cutat/K/N (announces N bytes, sends the first K and closes), /cutfile/K/NAME (the first K
bytes of a served file under its whole length, then closes), /file/NAME (the file NAME of the
served folder, when one is given).

Usage: https_test_server.py CERT KEY PORT_FILE [SERVED_FOLDER]
"""
import http.server
import os
import ssl
import sys
import threading
import time

LIFETIME_SECONDS = 120
STALL_SECONDS = 30


def pattern(count):
    return bytes((index * 7 + 3) % 251 for index in range(count))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        port = self.server.server_address[1]
        try:
            if parts[0] == "ok":
                self.send(200, pattern(int(parts[1])))
            elif parts[0] == "status":
                self.send(int(parts[1]), pattern(int(parts[2])))
            elif parts[0] == "redirect":
                scheme, host = ("http", "127.0.0.1") if parts[1] == "http" else ("https", "localhost")
                self.send_response(302)
                self.send_header("Location", f"{scheme}://{host}:{port}/ok/100")
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "stall":
                self.send(200, pattern(10), length=int(parts[1]))
                time.sleep(STALL_SECONDS)
            elif parts[0] == "cut":
                self.send(200, pattern(10), length=int(parts[1]))
                self.close_connection = True
            elif parts[0] == "drip":
                self.send_response(200)
                self.send_header("Content-Length", "1000000")
                self.end_headers()
                for _ in range(STALL_SECONDS * 10):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.1)
            elif parts[0] == "trickle":
                rate = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(10_000_000))
                self.end_headers()
                piece = pattern(max(1, rate // 8))
                for _ in range(STALL_SECONDS * 8):
                    self.wfile.write(piece)
                    self.wfile.flush()
                    time.sleep(0.125)
            elif parts[0] == "cutat":
                self.send(200, pattern(int(parts[1])), length=int(parts[2]))
                self.close_connection = True
            elif parts[0] == "cutfile" and self.server.served and len(parts) == 3 \
                    and parts[2] not in ("", ".", ".."):
                with open(os.path.join(self.server.served, parts[2]), "rb") as body:
                    data = body.read()
                self.send(200, data[:int(parts[1])], length=len(data))
                self.close_connection = True
            elif parts[0] == "flood":
                self.send_response(200)
                self.end_headers()
                for _ in range(1000):
                    self.wfile.write(pattern(65536))
            elif parts[0] == "slow":
                total = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(total))
                self.end_headers()
                body = pattern(total)
                sent = 0
                while sent < total:
                    piece = body[sent:sent + 1024]
                    self.wfile.write(piece)
                    self.wfile.flush()
                    sent += len(piece)
                    time.sleep(0.05)
            elif parts[0] == "file" and self.server.served and len(parts) == 2 \
                    and parts[1] not in ("", ".", ".."):
                path = os.path.join(self.server.served, parts[1])
                if not os.path.isfile(path):
                    self.send(404, b"")
                    return
                with open(path, "rb") as body:
                    self.send(200, body.read())
            else:
                self.send(404, b"")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def main():
    certificate, key, port_file = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.served = sys.argv[4] if len(sys.argv) > 4 else None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(LIFETIME_SECONDS, server.shutdown).start()
    with open(port_file + ".partial", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".partial", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
