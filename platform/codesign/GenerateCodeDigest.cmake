# Writes a C++ source defining OmbryCodeSign::${FUNCTION}() as the SHA-256 digest of ${PROGRAM}.
file(SHA256 "${PROGRAM}" digest)
set(content "// Generated from the built program; do not edit.
#include \"platform/codesign/CodeDigest.h\"

namespace OmbryCodeSign {

const CodeDigest& ${FUNCTION}() {
    static const CodeDigest digest = *CodeDigest::fromHex(\"${digest}\");
    return digest;
}

}  // namespace OmbryCodeSign
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
