// Recorded program output fed through the C interface: shell-integration marks, hyperlinked
// listings, notifications, progress and agent status. Each stream gives the callbacks, replies
// and screen the host expects, and gives exactly the same when split at any byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zaririrovi.h"

namespace {

constexpr uint16_t kCols = 40;
constexpr uint16_t kRows = 12;

// Printable ASCII as is, every other byte as \xNN.
std::string escaped(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}
std::string text(const TesseltString& s) {
    return escaped(std::string_view(reinterpret_cast<const char*>(s.ptr), s.len));
}

struct HostLog {
    std::vector<std::string> events;  // callbacks and replies, in order
};
HostLog& hostLog(void* userdata) { return *static_cast<HostLog*>(userdata); }

void onWrite(TesseltTerminal, void* u, const uint8_t* bytes, size_t length) {
    hostLog(u).events.push_back(
        "reply " + escaped(std::string_view(reinterpret_cast<const char*>(bytes), length)));
}
void onSemanticPrompt(TesseltTerminal, void* u, const TesseltSemanticPrompt* p) {
    std::string line;
    switch (p->kind) {
        case TESSELT_SEMANTIC_PROMPT_STARTED: line = "prompt " + std::to_string(p->prompt_kind); break;
        case TESSELT_SEMANTIC_INPUT_STARTED: line = "input"; break;
        case TESSELT_SEMANTIC_OUTPUT_STARTED: line = "output " + text(p->command_line); break;
        case TESSELT_SEMANTIC_COMMAND_ENDED:
            line = "end " + (p->exit_status_present ? std::to_string(p->exit_status) : "none");
            if (p->error_text.len != 0) line += " err=" + text(p->error_text);
            break;
        default: line = "kind " + std::to_string(p->kind);
    }
    // Strings a kind does not use are empty, and never null.
    if (p->kind != TESSELT_SEMANTIC_OUTPUT_STARTED && p->command_line.len != 0) line += " !cmdline";
    if (p->command_line.ptr == nullptr || p->error_text.ptr == nullptr) line += " !null";
    hostLog(u).events.push_back(line);
}
void onNotification(TesseltTerminal, void* u, const TesseltDesktopNotification* n) {
    hostLog(u).events.push_back("notify " + text(n->title) + "|" + text(n->body));
}
void onProgress(TesseltTerminal, void* u, const TesseltProgressReport* p) {
    hostLog(u).events.push_back("progress " + std::to_string(p->state) + " " +
                                std::to_string(p->progress));
}
void onAgentStatus(TesseltTerminal, void* u, const TesseltAgentStatus* s) {
    hostLog(u).events.push_back("agent " + std::to_string(s->state) + " " +
                                std::to_string(s->kind) + " " + std::to_string(s->progress) +
                                " id=" + text(s->id) + " app=" + text(s->app) +
                                " title=" + text(s->title) + " msg=" + text(s->message));
}

// One active-area row as the host reads it through grid references.
struct RowView {
    std::string text;      // ' ' for cells without text, trailing blanks cut
    uint32_t marker = 0;   // 0 none, 1 prompt, 2 continuation
    std::string contents;  // per text cell: 'o' output, 'i' input, 'p' prompt
    std::string links;     // per cell: '.' none, else the index of its URI in `uris` + 'a'

    friend bool operator==(const RowView&, const RowView&) = default;
};

struct Transcript {
    std::vector<std::string> events;
    std::vector<RowView> rows;
    std::vector<std::string> uris;
    bool handlerError = false;

    friend bool operator==(const Transcript&, const Transcript&) = default;
};

struct Options {
    bool agentStatus = true;
};

Transcript readScreen(TesseltTerminal term) {
    Transcript out;
    for (uint32_t y = 0; y < kRows; ++y) {
        RowView row;
        for (uint16_t x = 0; x < kCols; ++x) {
            TesseltPoint point{};
            point.tag = TESSELT_POINT_ACTIVE;
            point.value.coordinate.x = x;
            point.value.coordinate.y = y;
            TesseltGridRef ref{};
            EXPECT_EQ(tesselt_terminal_grid_ref(term, point, &ref), TESSELT_SUCCESS);
            if (x == 0) {
                uint64_t word = 0;
                EXPECT_EQ(tesselt_grid_ref_row(&ref, &word), TESSELT_SUCCESS);
                EXPECT_EQ(tesselt_row_get(word, TESSELT_ROW_SEMANTIC_PROMPT, &row.marker),
                          TESSELT_SUCCESS);
            }
            uint64_t cell = 0;
            EXPECT_EQ(tesselt_grid_ref_cell(&ref, &cell), TESSELT_SUCCESS);
            uint32_t codepoint = 0;
            uint32_t content = 0;
            tesselt_cell_get(cell, TESSELT_CELL_CODEPOINT, &codepoint);
            tesselt_cell_get(cell, TESSELT_CELL_SEMANTIC_CONTENT, &content);
            row.text += codepoint == 0 ? ' ' : codepoint < 0x80 ? static_cast<char>(codepoint) : '?';
            row.contents += codepoint == 0 ? ' ' : "oip?"[content & 3];

            uint8_t uri[256];
            size_t length = 0;
            EXPECT_EQ(tesselt_grid_ref_hyperlink_uri(&ref, uri, sizeof uri, &length),
                      TESSELT_SUCCESS);
            if (length == 0) {
                row.links += '.';
                continue;
            }
            const std::string link(reinterpret_cast<const char*>(uri), length);
            size_t index = 0;
            while (index < out.uris.size() && out.uris[index] != link) ++index;
            if (index == out.uris.size()) out.uris.push_back(link);
            row.links += static_cast<char>('a' + index);
        }
        const size_t end = row.text.find_last_not_of(' ') + 1;
        row.text.resize(end);
        row.contents.resize(end);
        const size_t linksEnd = row.links.find_last_not_of('.') + 1;
        row.links.resize(linksEnd);
        out.rows.push_back(row);
    }
    return out;
}

// Feeds the chunks to a new terminal with every callback of these streams registered.
Transcript run(const std::vector<std::string_view>& chunks, Options options = {}) {
    TesseltTerminal term = nullptr;
    EXPECT_EQ(tesselt_terminal_new(nullptr, &term, kCols, kRows), TESSELT_SUCCESS);
    HostLog log;
    const auto set = [&](TesseltTerminalOption option, const void* value) {
        EXPECT_EQ(tesselt_terminal_set(term, option, value), TESSELT_SUCCESS);
    };
    set(TESSELT_OPT_USERDATA, &log);
    set(TESSELT_OPT_WRITE, reinterpret_cast<const void*>(&onWrite));
    set(TESSELT_OPT_SEMANTIC_PROMPT, reinterpret_cast<const void*>(&onSemanticPrompt));
    set(TESSELT_OPT_DESKTOP_NOTIFICATION, reinterpret_cast<const void*>(&onNotification));
    set(TESSELT_OPT_PROGRESS, reinterpret_cast<const void*>(&onProgress));
    if (options.agentStatus) set(TESSELT_OPT_AGENT_STATUS, reinterpret_cast<const void*>(&onAgentStatus));
    for (std::string_view chunk : chunks) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    }
    Transcript out = readScreen(term);
    out.events = std::move(log.events);
    EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_HANDLER_ERROR, &out.handlerError),
              TESSELT_SUCCESS);
    tesselt_terminal_free(term);
    return out;
}

// The transcript of the whole stream, after checking that every two-part split of it gives
// the same.
Transcript runSplitEverywhere(std::string_view stream, Options options = {}) {
    const Transcript whole = run({stream}, options);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        const Transcript split = run({stream.substr(0, cut), stream.substr(cut)}, options);
        if (split != whole) {
            ADD_FAILURE() << "split at byte " << cut << " of " << stream.size() << " differs";
            break;
        }
    }
    return whole;
}

// A bash session with shell-integration marks, as a terminal receives it.
constexpr std::string_view kShellSession =
    "\x1b]133;A\x07\x1b[32muser@host\x1b[0m:~$ \x1b]133;B\x07"
    "ls -l\r\n"
    "\x1b]133;C;cmdline_url=ls%20-l\x07"
    "total 0\r\n-rw-r--r-- 1 u u 0 a.txt\r\n"
    "\x1b]133;D;0\x07"
    "\x1b]133;A\x07user@host:~$ \x1b]133;B\x07"
    "false\r\n\x1b]133;C;cmdline=false\x07\x1b]133;D;1\x07"
    "\x1b]133;A\x07user@host:~$ \x1b]133;B\x07"
    "sleep 9\r\n\x1b]133;C;cmdline='sleep 9'\x07^C\r\n\x1b]133;D;130;err=SIGINT\x1b\\"
    "\x1b]133;A;k=i\x07$ \x1b]133;B\x07"
    "echo 'a\r\n\x1b]133;A;k=c\x07> \x1b]133;B\x07"
    "b'\r\n\x1b]133;C;cmdline=$'echo \\'a\\nb\\''\x07" "a\r\nb\r\n\x1b]133;D;0\x07"
    "\x1b]133;A\x07user@host:~$ \x1b]133;B\x07";

TEST(CApiRecordedStreams, ShellSessionWithPromptMarks) {
    const Transcript t = runSplitEverywhere(kShellSession);
    const std::vector<std::string> events = {
        "prompt 0", "input", "output ls -l", "end 0",
        "prompt 0", "input", "output false", "end 1",
        "prompt 0", "input", "output sleep 9", "end 130 err=SIGINT",
        "prompt 0", "input", "prompt 2", "input", "output echo 'a\\x0ab'", "end 0",
        "prompt 0", "input",
    };
    EXPECT_EQ(t.events, events);
    EXPECT_FALSE(t.handlerError);
    const std::vector<RowView> rows = {
        {"user@host:~$ ls -l", 1, "pppppppppppppiiiii", ""},
        {"total 0", 0, "ooooooo", ""},
        {"-rw-r--r-- 1 u u 0 a.txt", 0, std::string(24, 'o'), ""},
        {"user@host:~$ false", 1, "pppppppppppppiiiii", ""},
        {"user@host:~$ sleep 9", 1, "pppppppppppppiiiiiii", ""},
        {"^C", 0, "oo", ""},
        {"$ echo 'a", 1, "ppiiiiiii", ""},
        {"> b'", 2, "ppii", ""},
        {"a", 0, "o", ""},
        {"b", 0, "o", ""},
        {"user@host:~$", 1, "pppppppppppp", ""},
        {"", 0, "", ""},
    };
    EXPECT_EQ(t.rows, rows);
}

TEST(CApiRecordedStreams, HyperlinkedListing) {
    // A listing with hyperlinks on the names: plain, coloured, with an id over two rows.
    constexpr std::string_view kListing =
        "\x1b]8;;file://host/home/u/a.txt\x1b\\a.txt\x1b]8;;\x1b\\  "
        "\x1b[01;34m\x1b]8;;file://host/home/u/dir\x1b\\dir\x1b]8;;\x1b\\\x1b[0m  "
        "\x1b]8;;file://host/home/u/with%20space\x07with space\x1b]8;;\x07\r\n"
        "\x1b]8;id=n1;https://example.com/a?b=c;d\x1b\\link\x1b]8;;\x1b\\ plain\r\n"
        "\x1b]8;id=n1;https://example.com/a?b=c;d\x1b\\again\x1b]8;;\x1b\\\r\n";
    const Transcript t = runSplitEverywhere(kListing);
    EXPECT_TRUE(t.events.empty());
    const std::vector<std::string> uris = {"file://host/home/u/a.txt", "file://host/home/u/dir",
                                           "file://host/home/u/with%20space",
                                           "https://example.com/a?b=c;d"};
    EXPECT_EQ(t.uris, uris);
    ASSERT_GE(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].text, "a.txt  dir  with space");
    EXPECT_EQ(t.rows[0].links, "aaaaa..bbb..cccccccccc");
    EXPECT_EQ(t.rows[1].text, "link plain");
    EXPECT_EQ(t.rows[1].links, "dddd");
    EXPECT_EQ(t.rows[2].links, "ddddd");
    EXPECT_EQ(t.rows[3].links, "");
}

TEST(CApiRecordedStreams, NotificationsAndProgress) {
    constexpr std::string_view kStream =
        "\x1b]9;build done\x07"
        "\x1b]777;notify;Build;done; 3 warnings\x1b\\"
        "\x1b]777;notify;;body only\x07"
        "\x1b]777;notify;T\x07"             // no second ';': refused
        "\x1b]777;Notify;a;b\x07"           // unknown extension
        "\x1b]99;;hello\x07"                // accepted, carried out by nobody
        "\x1b]99;hello\x07"                 // no metadata separator
        "\x1b]9;caf\xc3\xa9 $(rm -rf ~) \xe2\x9c\x93\x07"
        "\x1b]9;4;1;42\x07"
        "\x1b]9;4;1\x07"
        "\x1b]9;4;3;50\x07"
        "\x1b]9;4;1;250\x1b\\"
        "\x1b]9;4;2\x07"
        "\x1b]9;4;4;7\x07"
        "\x1b]9;4;0\x07"
        "\x1b]9;4;9\x07"                    // no such state: a notification
        "ok";
    const Transcript t = runSplitEverywhere(kStream);
    const std::vector<std::string> events = {
        "notify |build done",
        "notify Build|done; 3 warnings",
        "notify |body only",
        "notify |caf\\xc3\\xa9 $(rm -rf ~) \\xe2\\x9c\\x93",
        "progress 1 42",
        "progress 1 0",
        "progress 3 255",
        "progress 1 100",
        "progress 2 255",
        "progress 4 7",
        "progress 0 255",
        "notify |4;9",
    };
    EXPECT_EQ(t.events, events);
    EXPECT_EQ(t.rows[0].text, "ok");
    EXPECT_EQ(t.rows[1].text, "");
}

// base64 of "hi", "Needs input" (unpadded) and of ESC "[31m".
constexpr std::string_view kAgentStream =
    "\x1b]7501;?\x07"
    "\x1b]7501;?\x1b\\"
    "\x1b]7501;state=working\x07"
    "\x1b]7501;state=blocked:kind=question:progress=40:id=agent/session-1:app=my.tool:"
    "title=aGk=:msg=TmVlZHMgaW5wdXQ\x07"
    "\x1b]7501;state=done:kind=question:progress=40\x1b\\"
    "\x1b]7501; state = working : progress = 007 : nokey\x07"
    "\x1b]7501;state=error:app=my/tool\x07"
    "\x1b]7501;state=bad:state=done\x07"
    "\x1b]7501;state=done:state=bad\x07"  // refused: the last state counts
    "\x1b]7501;state=Working\x07"
    "\x1b]7501;id=a//b:state=idle\x07"
    "\x1b]7501;state=idle:title=G1szMW0=\x07"
    "\x1b]7501; ?\x07"
    "\x1b]7501\x07"
    "\x1b]7501;state=clear\x07";

TEST(CApiRecordedStreams, AgentStatus) {
    const Transcript t = runSplitEverywhere(kAgentStream);
    const std::string capabilities =
        "reply \\x1b]7501;?:states=idle,working,done,blocked,error:kinds=permission,question,auth";
    const std::vector<std::string> events = {
        capabilities + "\\x07",
        capabilities + "\\x1b\\x5c",
        "agent 1 0 255 id= app= title= msg=",
        "agent 3 2 40 id=agent/session-1 app=my.tool title=hi msg=Needs input",
        "agent 2 0 255 id= app= title= msg=",
        "agent 1 0 7 id= app= title= msg=",
        "agent 4 0 255 id= app= title= msg=",
        "agent 2 0 255 id= app= title= msg=",
        "agent 5 0 255 id= app= title= msg=",
    };
    EXPECT_EQ(t.events, events);
    EXPECT_EQ(t.rows[0].text, "");
}

TEST(CApiRecordedStreams, AgentStatusWithoutItsCallback) {
    // Without the callback, queries get no answer and reports go nowhere.
    const Transcript t = run({kAgentStream}, Options{.agentStatus = false});
    EXPECT_TRUE(t.events.empty());
}

}  // namespace
