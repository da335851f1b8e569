/*
 * Builds, at compile time, one character pool holding the complete reply for each known
 * capability, and looks replies up in it by hex name. The capability lists and the key rules feed
 * entries into the pool, each recorded as a slot of offsets; the slots are then sorted by name
 * length and bytes, and an index by length is filled from them. A lookup uses that index to pick
 * the slots of one length and does a binary search among them. The assertions check what the
 * lookup relies on, so a bad entry stops the build.
 */
#include "reply/XtgettcapTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zaririrovi {
namespace {

// The value is copied into the reply as it stands, so it must be hex already; the name is plain
// text and is encoded by the builder.
struct Capability {
    std::string_view name;
    std::string_view hexValue;  // the value's bytes, upper-case hex
};

// These have no value: their replies end after the name, with no equals sign. The order here is
// free, since the slots are sorted later.
constexpr std::string_view booleanCapabilities[] = {
    "am",  "hs",  "km",  "AX",   "Tc",   "Su",   "XT",      "npc",
    "mir", "ccc", "bce", "mc5i", "msgr", "xenl", "fullkbd",
};

// String and numeric capabilities other than the function and cursor keys (those follow one
// rule, below). Some values keep terminfo's own notation as plain characters ("\E", "\007"),
// others hold the control bytes themselves.
constexpr Capability valuedCapabilities[] = {
    {"it", "38"},
    {"cr", "5C72"},
    {"rc", "1B38"},
    {"op", "1B5B33393B34396D"},
    {"oc", "1B5D3130345C303037"},
    {"il", "5C455B25703125644C"},
    {"ht", "09"},
    {"sc", "1B37"},
    {"el", "1B5B4B"},
    {"ed", "1B5B4A"},
    {"dl", "5C455B25703125644D"},
    {"ri", "1B4D"},
    {"u6", "5C455B256925643B256452"},
    {"Co", "323536"},
    {"u7", "1B5B366E"},
    {"xr", "1B503E5C5C7C5B202D7E5D2B611B5C5C"},
    {"u8", "5C455B3F255B3B303132333435363738395D63"},
    {"u9", "1B5B63"},
    {"fd", "1B5B3F313030346C"},
    {"fe", "1B5B3F3130303468"},
    {"Ss", "5C455B25703125642071"},
    {"Se", "1B5B302071"},
    {"Ms", "5C455D35323B25703125733B25703225735C303037"},
    {"E3", "1B5B334A"},
    {"BD", "1B5B3F323030346C"},
    {"BE", "1B5B3F3230303468"},
    {"PS", "1B5B3230307E"},
    {"PE", "1B5B3230317E"},
    {"XM", "5C455B3F313030363B31303030253F257031257B317D253D25746825656C253B"},
    {"xm", "5C455B3C256925703325643B25703125643B25703225643B253F25703425744D25656D253B"},
    {"RV", "1B5B3E63"},
    {"rv", "1B5C5C5B5B302D395D2B3B5B302D395D2B3B5B302D395D2B63"},
    {"XR", "1B5B3E3071"},
    {"Cmg", "5C455B256925703125643B257032256473"},
    {"cup", "5C455B256925703125643B257032256448"},
    {"kbs", "7F"},
    {"rev", "1B5B376D"},
    {"bel", "07"},
    {"vpa", "5C455B2569257031256464"},
    {"cbt", "1B5B5A"},
    {"csr", "5C455B256925703125643B257032256472"},
    {"cub", "5C455B257031256444"},
    {"cud", "5C455B257031256442"},
    {"tsl", "1B5D323B"},
    {"cuf", "5C455B257031256443"},
    {"tbc", "1B5B3367"},
    {"cuu", "5C455B257031256441"},
    {"sgr",
     "253F25703925745C45283025655C452842253B5C455B30253F25703625743B31253B253F25703525743B32253B253"
     "F25703225743B34253B253F257031257033257C25743B37253B253F25703425743B35253B253F25703725743B3825"
     "3B6D"},
    {"rin", "5C455B257031256454"},
    {"dch", "5C455B257031256450"},
    {"knp", "1B5B367E"},
    {"dim", "1B5B326D"},
    {"kpp", "1B5B357E"},
    {"dl1", "1B5B4D"},
    {"dsl", "1B5D323B5C303037"},
    {"ech", "5C455B257031256458"},
    {"kri", "1B5B313B3241"},
    {"rs1", "1B5D1B5C5C1B63"},
    {"el1", "1B5B314B"},
    {"fsl", "07"},
    {"hpa", "5C455B2569257031256447"},
    {"hts", "1B48"},
    {"ich", "5C455B257031256440"},
    {"il1", "1B5B4C"},
    {"ind", "5C6E"},
    {"RGB", "38"},
    {"rep", "25703125635C455B257032257B317D252D256462"},
    {"home", "1B5B48"},
    {"ich1", "1B5B40"},
    {"indn", "5C455B257031256453"},
    {"dch1", "1B5B50"},
    {"ritm", "1B5B32336D"},
    {"kind", "1B5B313B3242"},
    {"rmam", "1B5B3F376C"},
    {"cols", "3830"},
    {"rmir", "1B5B346C"},
    {"rmkx", "1B5B3F316C1B3E"},
    {"rmso", "1B5B32376D"},
    {"rmul", "1B5B32346D"},
    {"rmxx", "1B5B32396D"},
    {"cuu1", "1B5B41"},
    {"sgr0", "1B28421B5B6D"},
    {"sitm", "1B5B336D"},
    {"acsc",
     "2B2B5C2C5C2C2D2D2E2E30306060616166666767686869696A6A6B6B6C6C6D6D6E6E6F6F707071717272737374747"
     "57576767777787879797A7A7B7B7C7C7D7D7E7E"},
    {"smam", "1B5B3F3768"},
    {"smir", "1B5B3468"},
    {"smkx", "1B5B3F31681B3D"},
    {"smso", "1B5B376D"},
    {"smul", "1B5B346D"},
    {"smxx", "1B5B396D"},
    {"cuf1", "1B5B43"},
    {"cud1", "0A"},
    {"cub1", "08"},
    {"bold", "1B5B316D"},
    {"kxIN", "1B5B49"},
    {"Clmg", "1B5B73"},
    {"Smol", "1B5B35336D"},
    {"Rmol", "1B5B35356D"},
    {"Dsmg", "1B5B3F36396C"},
    {"Enmg", "1B5B3F363968"},
    {"kcbt", "1B5B5A"},
    {"kend", "1B4F46"},
    {"kent", "1B4F4D"},
    {"Sync", "5C455B3F32303236253F257031257B317D252D25746C256568253B"},
    {"kcuu1", "1B4F41"},
    {"kcuf1", "1B4F43"},
    {"kcud1", "1B4F42"},
    {"kcub1", "1B4F44"},
    {"invis", "1B5B386D"},
    {"kdch1", "1B5B337E"},
    {"flash", "1B5B3F3568243C3130302F3E1B5B3F356C"},
    {"Smulx", "5C455B343A25703125646D"},
    {"clear", "1B5B481B5B324A"},
    {"kxOUT", "1B5B4F"},
    {"blink", "1B5B356D"},
    {"civis", "1B5B3F32356C"},
    {"cnorm", "1B5B3F31326C1B5B3F323568"},
    {"smcup", "1B5B3F3130343968"},
    {"smacs", "1B2830"},
    {"setaf",
     "5C455B253F257031257B387D253C25743325703125642565257031257B31367D253C257439257031257B387D252D2"
     "564256533383B353B2570312564253B6D"},
    {"initc",
     "5C455D343B25703125643B7267625C3A257032257B3235357D252A257B313030307D252F25322E32582F257033257"
     "B3235357D252A257B313030307D252F25322E32582F257034257B3235357D252A257B313030307D252F25322E3258"
     "5C455C5C"},
    {"cvvis", "1B5B3F31323B323568"},
    {"setab",
     "5C455B253F257031257B387D253C25743425703125642565257031257B31367D253C25743130257031257B387D252"
     "D2564256534383B353B2570312564253B6D"},
    {"pairs", "3332373637"},
    {"lines", "3234"},
    {"rmcup", "1B5B3F313034396C"},
    {"khome", "1B4F48"},
    {"kich1", "1B5B327E"},
    {"rmacs", "1B2842"},
    {"kmous", "1B5B3C"},
    {"colors", "323536"},
    {"Setulc",
     "5C455B35383A323A3A257031257B36353533367D252F25643A257031257B3235367D252F257B3235357D252625643"
     "A257031257B3235357D25262564253B6D"},
    {"setrgbb", "5C455B34383A323A25703125643A25703225643A25703325646D"},
    {"setrgbf", "5C455B33383A323A25703125643A25703225643A25703325646D"},
};

constexpr char ESC = 0x1B;

// Bytes of a name or value being put together at compile time.
struct Text {
    // Large enough for the longest hex value made here, 14 characters for ESC [24;5~. Going past
    // the end would fail the build, because the key entries are evaluated at compile time.
    std::array<char, 16> bytes{};
    size_t length = 0;

    constexpr Text& add(std::string_view s) {
        for (char c : s) bytes[length++] = c;
        return *this;
    }
    constexpr Text& add(char c) {
        bytes[length++] = c;
        return *this;
    }
    constexpr Text& addNumber(unsigned n) {
        if (n >= 10) addNumber(n / 10);
        return add(static_cast<char>('0' + n % 10));
    }
    constexpr std::string_view view() const { return {bytes.data(), length}; }
};

// Where one entry lies in the pool. Offsets, unlike pointers, stay valid when the finished
// structure is returned or copied, and the name range lies inside the reply range.
struct Slot {
    uint16_t nameOffset = 0;
    uint16_t nameLength = 0;
    uint16_t replyOffset = 0;
    uint16_t replyLength = 0;
};

constexpr char upperHex(unsigned nibble) {
    // The mask lets a caller pass a whole byte to get its low digit: 0x6D gives D.
    return "0123456789ABCDEF"[nibble & 0xF];
}

// Pool, slots and index under construction. The pool size is a parameter so the same steps can run
// once to measure and once to fill an exact pool.
template <size_t PoolSize>
struct Built {
    std::array<char, PoolSize> pool{};
    std::array<Slot, XtgettcapTable::entryCount> slots{};
    size_t used = 0;
    size_t count = 0;
    // For each hex-name length, the first slot of that length and one past the last.
    std::array<uint16_t, XtgettcapTable::maxHexNameLength + 2> firstOfLength{};

    constexpr void put(char c) { pool[used++] = c; }
    constexpr void putHex(std::string_view bytes) {
        for (char c : bytes) {
            put(upperHex(static_cast<uint8_t>(c) >> 4));
            put(upperHex(static_cast<uint8_t>(c)));
        }
    }
    constexpr void putText(std::string_view bytes) {
        for (char c : bytes) put(c);
    }

    // One entry; the hex name is stored once, inside the reply.
    constexpr void add(std::string_view name, std::string_view hexValue, bool boolean) {
        // For am this writes ESC P1+r616D ESC \, 11 bytes, with the name starting 5 bytes into the
        // reply. The pool is only appended to, so earlier offsets stay right.
        Slot slot;
        slot.replyOffset = static_cast<uint16_t>(used);
        put(ESC);
        putText("P1+r");
        slot.nameOffset = static_cast<uint16_t>(used);
        putHex(name);
        slot.nameLength = static_cast<uint16_t>(used - slot.nameOffset);
        if (!boolean) {
            put('=');
            putText(hexValue);
        }
        put(ESC);
        put('\\');
        slot.replyLength = static_cast<uint16_t>(used - slot.replyOffset);
        slots[count++] = slot;
    }
    constexpr void addBytes(std::string_view name, std::string_view value) {
        // The key rules give raw bytes, so they are hex-encoded here before add copies them.
        Text hex;
        for (char c : value) {
            hex.add(upperHex(static_cast<uint8_t>(c) >> 4)).add(upperHex(static_cast<uint8_t>(c)));
        }
        add(name, hex.view(), false);
    }

    constexpr std::string_view name(const Slot& s) const {
        return {pool.data() + s.nameOffset, s.nameLength};
    }
};

// kf1-kf12 are F1-F12; kf13-kf63 repeat them with the modifiers 2, 5, 6, 3 and 4 in turn.
template <size_t PoolSize>
constexpr void addFunctionKeys(Built<PoolSize>& out) {
    // Indexed by group of twelve, 0 meaning unmodified: kf13 gives (13 - 1) / 12 = 1, so modifier
    // 2. The sixth group ends early at kf63.
    constexpr unsigned modifiers[] = {0, 2, 5, 6, 3, 4};
    constexpr char pqrs[] = {'P', 'Q', 'R', 'S'};
    constexpr unsigned tildeCodes[] = {15, 17, 18, 19, 20, 21, 23, 24};
    for (unsigned n = 1; n <= 63; ++n) {
        const unsigned key = (n - 1) % 12;
        const unsigned modifier = modifiers[(n - 1) / 12];
        Text name;
        name.add("kf").addNumber(n);
        Text value;
        value.add(ESC);
        // The first four keys change form with a modifier: kf1 is ESC O P, kf13 is ESC [1;2P.
        if (key < 4) {
            if (modifier == 0) {
                value.add('O');
            } else {
                value.add("[1;").addNumber(modifier);
            }
            value.add(pqrs[key]);
        } else {
            // Keys 4 to 11 map to the eight codes: kf5 is ESC [15~ and kf17 is ESC [15;2~.
            value.add('[').addNumber(tildeCodes[key - 4]);
            if (modifier != 0) value.add(';').addNumber(modifier);
            value.add('~');
        }
        out.addBytes(name.view(), value.view());
    }
}

// Shifted cursor and editing keys, and the same with modifiers 3-7 named by a trailing digit.
template <size_t PoolSize>
constexpr void addModifiedKeys(Built<PoolSize>& out) {
    struct Letter {
        std::string_view name;
        char final;
    };
    constexpr Letter letters[] = {{"kUP", 'A'},  {"kDN", 'B'},  {"kRIT", 'C'},
                                  {"kLFT", 'D'}, {"kHOM", 'H'}, {"kEND", 'F'}};
    struct Tilde {
        std::string_view name;
        unsigned code;
    };
    constexpr Tilde tildes[] = {{"kIC", 2}, {"kDC", 3}, {"kNXT", 6}, {"kPRV", 5}};
    for (unsigned modifier = 2; modifier <= 7; ++modifier) {
        for (const Letter& key : letters) {
            Text name;
            name.add(key.name);
            // Modifier 2 has the bare name, so kUP is ESC [1;2A while kUP5 is ESC [1;5A.
            if (modifier != 2) name.addNumber(modifier);
            Text value;
            value.add(ESC).add("[1;").addNumber(modifier).add(key.final);
            out.addBytes(name.view(), value.view());
        }
        for (const Tilde& key : tildes) {
            Text name;
            name.add(key.name);
            if (modifier != 2) name.addNumber(modifier);
            Text value;
            value.add(ESC).add('[').addNumber(key.code).add(';').addNumber(modifier).add('~');
            out.addBytes(name.view(), value.view());
        }
    }
}

template <size_t PoolSize>
constexpr Built<PoolSize> build() {
    Built<PoolSize> out;
    for (std::string_view name : booleanCapabilities) out.add(name, {}, true);
    for (const Capability& c : valuedCapabilities) out.add(c.name, c.hexValue, false);
    addFunctionKeys(out);
    addModifiedKeys(out);
    // Length comes before bytes in the order because the lookup narrows by length first and then
    // searches by name. Only the slots move; the pool the names are read from stays put.
    std::sort(out.slots.begin(), out.slots.begin() + out.count, [&](const Slot& a, const Slot& b) {
        if (a.nameLength != b.nameLength) return a.nameLength < b.nameLength;
        return out.name(a) < out.name(b);
    });
    size_t slot = 0;
    // Each element receives the first slot whose name is at least that long. A length without
    // names, such as an odd one, gets the same value as the next, which makes an empty range; the
    // last element gets the slot count.
    for (size_t length = 0; length < out.firstOfLength.size(); ++length) {
        while (slot < out.count && out.slots[slot].nameLength < length) ++slot;
        out.firstOfLength[length] = static_cast<uint16_t>(slot);
    }
    return out;
}

// A trial build in a 65536-byte pool measures the bytes needed; the second build repeats the same
// steps in a pool of that size, so the table carries no unused space.
constexpr size_t poolSize = build<1u << 16>().used;
constexpr Built<poolSize> table = build<poolSize>();

// More entries than slots already fail while building; this catches fewer, which would leave
// default slots at the end.
static_assert(table.count == XtgettcapTable::entryCount);
static_assert(std::size(booleanCapabilities) == XtgettcapTable::booleanCount);
// Slot offsets are cast to 16 bits without a check, so the pool has to stay within that range.
static_assert(poolSize <= UINT16_MAX);

// Comparing neighbours is enough, since sorting puts equal names side by side. Of two equal names
// the lookup would reach only the first.
constexpr bool namesAreUnique() {
    for (size_t i = 1; i < table.count; ++i) {
        if (table.name(table.slots[i - 1]) == table.name(table.slots[i])) return false;
    }
    return true;
}
static_assert(namesAreUnique());

// A name outside the limits would be in the table yet out of reach, since the lookup turns such
// lengths away before searching.
constexpr bool namesHaveTheirLengths() {
    for (size_t i = 0; i < table.count; ++i) {
        const size_t length = table.slots[i].nameLength;
        if (length < XtgettcapTable::minHexNameLength ||
            length > XtgettcapTable::maxHexNameLength) {
            return false;
        }
    }
    return true;
}
static_assert(namesHaveTheirLengths());

}  // namespace

// The name must be upper-case hex; text that is not hex just matches nothing and returns an empty
// view.
std::string_view XtgettcapTable::find(std::string_view hexName) noexcept {
    const size_t length = hexName.size();
    // This check also protects the index: at maxHexNameLength, length + 1 is the last element of
    // firstOfLength.
    if (length < minHexNameLength || length > maxHexNameLength) return {};
    const Slot* first = table.slots.data() + table.firstOfLength[length];
    const Slot* last = table.slots.data() + table.firstOfLength[length + 1];
    const Slot* found =
        std::lower_bound(first, last, hexName,
                         [](const Slot& s, std::string_view key) { return table.name(s) < key; });
    // The search stops at the first name not less than the key, which may be a different name or
    // the end of the range; for an odd length the range is empty and first equals last.
    if (found == last || table.name(*found) != hexName) return {};
    return {table.pool.data() + found->replyOffset, found->replyLength};
}

XtgettcapTable::Entry XtgettcapTable::entry(size_t index) noexcept {
    // Indexes follow the sorted order, shortest names first; an index of count or more gives an
    // empty entry.
    if (index >= table.count) return {};
    const Slot& s = table.slots[index];
    return {table.name(s), {table.pool.data() + s.replyOffset, s.replyLength}};
}

}  // namespace zaririrovi
