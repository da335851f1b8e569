#!/usr/bin/env python3
"""An independent implementation of the envelope format and the keyed fingerprint, on the
python cryptography package. Reads a JSON case file (argument 1), opens the envelopes and checks
the fingerprints in it, seals and fingerprints the requests in it, and writes the results as JSON
(argument 2). All byte strings are hexadecimal."""
import json
import os
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

ENVELOPE_LABEL = b"varek.envelope.v1|"
FINGERPRINT_LABEL = b"varek.fingerprint.v1|"


def hkdf(key, salt, info):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(key)


def seal(key, context, associated, plaintext):
    header = bytes([1, 1]) + os.urandom(32)
    nonce = os.urandom(12)
    message_key = hkdf(key, header[2:], ENVELOPE_LABEL + context.encode())
    return header + nonce + AESGCM(message_key).encrypt(nonce, plaintext, header + associated)


def open_envelope(key, context, associated, envelope):
    if len(envelope) < 62 or envelope[0] != 1 or envelope[1] != 1:
        return None
    header, nonce, sealed = envelope[:34], envelope[34:46], envelope[46:]
    message_key = hkdf(key, header[2:], ENVELOPE_LABEL + context.encode())
    try:
        return AESGCM(message_key).decrypt(nonce, sealed, header + associated)
    except InvalidTag:
        return None


def fingerprint(key, context, data):
    code = hmac.HMAC(hkdf(key, None, FINGERPRINT_LABEL + context.encode()), hashes.SHA256())
    code.update(data)
    return code.finalize().hex()


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        cases = json.load(source)
    h = bytes.fromhex
    results = {
        "opened": [],
        "fingerprintsMatch": [],
        "envelopes": [],
        "fingerprints": [],
    }
    for case in cases["envelopes"]:
        opened = open_envelope(h(case["key"]), case["context"], h(case["associatedData"]),
                               h(case["envelope"]))
        results["opened"].append(None if opened is None else opened.hex())
    for case in cases["fingerprints"]:
        results["fingerprintsMatch"].append(
            fingerprint(h(case["key"]), case["context"], h(case["bytes"])) == case["fingerprint"])
    for case in cases["requests"]:
        key, context, associated, plaintext = (h(case["key"]), case["context"],
                                               h(case["associatedData"]), h(case["plaintext"]))
        results["envelopes"].append(seal(key, context, associated, plaintext).hex())
        results["fingerprints"].append(fingerprint(key, context, plaintext))
    with open(sys.argv[2], "w", encoding="utf-8") as sink:
        json.dump(results, sink)


if __name__ == "__main__":
    main()
