#!/usr/bin/env python3
"""Verifies P-256 ECDSA signatures over SHA-256 with the python cryptography package. Reads a
JSON file (argument 1) with "publicKey" (X9.63, hexadecimal) and "signatures" (objects with
"message" and "signature", DER, both hexadecimal) and writes {"valid": [bool, ...]} (argument 2).
"""
import json
import sys

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        cases = json.load(source)
    key = ec.EllipticCurvePublicKey.from_encoded_point(
        ec.SECP256R1(), bytes.fromhex(cases["publicKey"]))
    valid = []
    for case in cases["signatures"]:
        try:
            key.verify(bytes.fromhex(case["signature"]), bytes.fromhex(case["message"]),
                       ec.ECDSA(hashes.SHA256()))
            valid.append(True)
        except InvalidSignature:
            valid.append(False)
    with open(sys.argv[2], "w", encoding="utf-8") as target:
        json.dump({"valid": valid}, target)


main()
