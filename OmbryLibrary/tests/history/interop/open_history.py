#!/usr/bin/env python3
"""Opens every row of an encrypted history database on its own: python's sqlite3 reads the rows,
the cryptography package opens each sealed payload. Arguments: the database path, the history
key in hexadecimal, the record label. Prints one JSON entry per line, oldest first."""
import sqlite3
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

ENVELOPE_LABEL = b"varek.envelope.v1|"


def open_envelope(key, context, envelope):
    header, nonce, sealed = envelope[:34], envelope[34:46], envelope[46:]
    info = ENVELOPE_LABEL + context.encode()
    message_key = HKDF(algorithm=hashes.SHA256(), length=32, salt=header[2:], info=info).derive(key)
    return AESGCM(message_key).decrypt(nonce, sealed, header)


def main():
    path, key, label = sys.argv[1], bytes.fromhex(sys.argv[2]), sys.argv[3]
    connection = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    rows = connection.execute(
        "SELECT identity, payload FROM secure_commands ORDER BY started_at, id").fetchall()
    for identity, payload in rows:
        print(open_envelope(key, label + identity, payload).decode())


main()
