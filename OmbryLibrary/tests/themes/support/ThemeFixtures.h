// Theme files for the reader tests, written by the tests themselves: Terminal.app profiles and
// one-colour keyed archives made by python3's plistlib (the same writer shape a user's export
// has), in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary::Testing {

// Copies the file's text into a vector of bytes, one element per char, so a byte such as 0x80
// keeps its bits whether or not char is signed. The result owns its bytes and outlives the text.
inline std::vector<std::uint8_t> bytesOfFile(const std::filesystem::path& file) {
    const std::string text = contentsOf(file);
    return {text.begin(), text.end()};
}

// A view of the text's own storage, with nothing copied: the string must outlive the span and must
// not change while the span is in use. A temporary string passed here is gone at the end of the
// full expression, so such a span may serve as an argument there but may not be stored. For "abc"
// the size is 3, without the terminating NUL.
inline std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs a python3 script with the arguments; true when it exits with 0.
inline bool runPython(const TemporaryFolder& folder, const std::string& script,
                      const std::string& arguments) {
    // The name is fixed, so a second script run in the same folder replaces the first.
    const auto file = folder.path / "script.py";
    writeFile(file, script);
    // The quotes keep the script's path one shell word even with spaces in the folder's name. The
    // arguments are pasted in as they come, so the caller must quote them. The interpreter's full
    // path makes the run independent of PATH.
    const std::string command = "/usr/bin/python3 '" + file.string() + "' " + arguments;
    // std::system gives a wait status, not the bare exit code. Comparing with 0 is enough: a
    // Python exception, such as a failed assert in padded, ends the interpreter with 1, and a
    // missing interpreter makes the shell answer 127.
    return std::system(command.c_str()) == 0;
}

// Archives in archives/<name>.bplist and profiles in <name>.terminal (XML) and
// <name>-binary.terminal (binary), under the folder.
inline constexpr const char* terminalFixtureScript = R"PY(
import os, plistlib, struct, sys

out = sys.argv[1]
UID = plistlib.UID

def archive(space=1, key=None, comps=b"0 0.5 1\x00", root=UID(1), cls=UID(2), extra=None,
            version=100000, classes=("NSColor", "NSObject"), classname="NSColor"):
    if key is None:
        key = "NSRGB" if space in (1, 2) else "NSWhite"
    color = {"$class": cls, "NSColorSpace": space, key: comps}
    if extra:
        color.update(extra)
    return plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": version,
                           "$top": {"root": root},
                           "$objects": ["$null", color,
                                        {"$classname": classname, "$classes": list(classes)}]},
                          fmt=plistlib.FMT_BINARY)

def padded(data, total):
    # An unreferenced data object before the offset table brings the archive to `total` bytes.
    trailer = data[-32:]
    offset_size, ref_size = trailer[6], trailer[7]
    count, top, table = struct.unpack(">QQQ", trailer[8:])
    offsets = [int.from_bytes(data[table + i * offset_size:table + (i + 1) * offset_size], "big")
               for i in range(count)]
    blob_size = total - table - 2 * (count + 1) - 32
    payload = blob_size - 4
    blob = bytes([0x4F, 0x11]) + struct.pack(">H", payload) + b"\x00" * payload
    offsets.append(table)
    result = (data[:table] + blob + b"".join(struct.pack(">H", o) for o in offsets) +
              b"\x00" * 6 + bytes([2, ref_size]) + struct.pack(">QQQ", count + 1, top, table + blob_size))
    assert len(result) == total
    return result

archives = {
    "rgb": archive(),
    "rgba-opaque": archive(comps=b"0.5 0.5 0.5 1\x00"),
    "rgba-translucent": archive(comps=b"0.5 0.5 0.5 0.5\x00"),
    "no-nul": archive(comps=b"0 0.5 1"),
    "tab": archive(comps=b"0\t0.5 1\x00"),
    "above-one": archive(comps=b"1.0000001 0 0\x00"),
    "minus-zero": archive(comps=b"-0 0 1\x00"),
    "plus-and-exponent": archive(comps=b"+1 5e-1 0.0E0\x00"),
    "extra-spaces": archive(comps=b"  1  0   0 \x00"),
    "device-rgb": archive(space=2, comps=b"1 0 0\x00"),
    "white": archive(space=3, comps=b"0.5\x00"),
    "device-white": archive(space=4, comps=b"1 1\x00"),
    "space-5": archive(space=5),
    "space-0": archive(space=0, key="NSRGB"),
    "space-string": archive(space="1", key="NSRGB"),
    "white-with-rgb-key": archive(space=3, key="NSRGB"),
    "five-components": archive(comps=b"0 0 0 1 1\x00"),
    "two-components": archive(comps=b"0 0\x00"),
    "letters": archive(comps=b"0 0 x\x00"),
    "components-128": archive(comps=b"0 0 0" + b" " * 122 + b"\x00"),
    "components-129": archive(comps=b"0 0 0" + b" " * 123 + b"\x00"),
    "extra-entry": archive(extra={"NSComponents": b"x"}),
    "root-dict": archive(root={"CF$UID": 1}),
    "root-int": archive(root=1),
    "root-uid-2": archive(root=UID(2)),
    "class-dict": archive(cls={"CF$UID": 2}),
    "class-uid-1": archive(cls=UID(1)),
    "version-string": archive(version="100000"),
    "version-real": archive(version=100000.0),
    "version-other": archive(version=100001),
    "classes-reversed": archive(classes=("NSObject", "NSColor")),
    "classname-other": archive(classname="NSColour"),
    "padded-4096": padded(archive(), 4096),
    "padded-4097": padded(archive(), 4097),
}
os.makedirs(os.path.join(out, "archives"), exist_ok=True)
for name, data in archives.items():
    with open(os.path.join(out, "archives", name + ".bplist"), "wb") as f:
        f.write(data)

names = ["Black", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"]
full = {"name": "Fixture", "type": "Window Settings", "ProfileCurrentVersion": 2.07,
        "Font": b"not a colour", "TextColor": archive(comps=b"0 0.5 1\x00"),
        "BackgroundColor": archive(space=2, comps=b"1 0 0\x00"),
        "CursorColor": archive(space=3, comps=b"0.5\x00")}
for i, name in enumerate(names):
    full["ANSI" + name + "Color"] = archive(comps=b"%d 0 0\x00" % (i % 2))
    full["ANSIBright" + name + "Color"] = archive(comps=b"0 0 %d\x00" % (i % 2))
profiles = {
    "full": full,
    "edge": {"name": "Edge", "type": "Window Settings", "ProfileCurrentVersion": 2.07,
             "TextColor": archive(), "FontAntialias": True},
    "unusable": {"type": "Window Settings", "TextColor": archive(comps=b"1 1 1 0.5\x00"),
                 "CursorColor": {"CF$UID": 1}, "ANSIRedColor": "red", "ANSIBrightRedColor": archive(root=1)},
    "no-colors": {"name": "Plain", "type": "Window Settings"},
    "type-case": {"name": "Case", "type": "window settings", "TextColor": archive()},
    "type-number": {"type": 1},
    "no-type": {"name": "Untyped", "TextColor": archive()},
    "top-array": ["Window Settings"],
}
for name, profile in profiles.items():
    with open(os.path.join(out, name + ".terminal"), "wb") as f:
        f.write(plistlib.dumps(profile, fmt=plistlib.FMT_XML))
    with open(os.path.join(out, name + "-binary.terminal"), "wb") as f:
        f.write(plistlib.dumps(profile, fmt=plistlib.FMT_BINARY))
)PY";

// A folder holding the Terminal.app fixtures above.
class TerminalFixtures final {
  public:
    TerminalFixtures() : folder_("ombry-terminal-themes") {
        // A constructor can't use ASSERT_TRUE, which returns from its function, so a failed script
        // marks the test as failed and the test goes on with files missing. The script builds its
        // whole archives table before it writes the first file, so an error in padded leaves no
        // fixture at all.
        EXPECT_TRUE(runPython(folder_, terminalFixtureScript, "'" + folder_.path.string() + "'"));
    }
    // Only joins the path, so a wrong name shows up when the file is opened. "full" gives the XML
    // profile full.terminal, and "full-binary" its binary twin with the same content.
    std::filesystem::path profile(const std::string& name) const {
        return folder_.path / (name + ".terminal");
    }
    // Reads the file again on each call. Some names state a size: components-128 has 5 + 122 + 1 =
    // 128 component bytes, and the two padded archives are "rgb" plus an unreferenced object whose
    // payload is one byte longer in padded-4097 than in padded-4096.
    std::vector<std::uint8_t> archive(const std::string& name) const {
        return bytesOfFile(folder_.path / "archives" / (name + ".bplist"));
    }
    // Refers to a member, so it is good only while this object lives. Besides the profiles, the
    // folder holds script.py and the archives subfolder, which a test that lists it will meet.
    const std::filesystem::path& path() const { return folder_.path; }

  private:
    TemporaryFolder folder_;
};

}  // namespace OmbryLibrary::Testing
