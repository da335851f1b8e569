// The headless snapshot mode as a script runs it: the Ombry program on the test's X server,
// with its PNGs read back by python3-PIL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>

#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"

namespace {

// The result of one run. `finished` is false when the program did not start or was killed at the
// time limit; `status` then says nothing, so tests check `finished` first where a hang is
// possible.
struct Run {
    int status = -1;
    QString out;
    QString err;
    bool finished = false;
};

// One minute, for the program and for python alike. The timeout test needs the program's own limit
// for a command to run out before this one, or `finished` would be false there.
constexpr int runLimitMilliseconds = 60'000;

// Blocks until the program ends. QProcess buffers both channels during the wait, so long output
// cannot stall the child on a full pipe, and both are read in one go afterwards.
Run ombry(const QStringList& arguments) {
    QProcess process;
    process.setProgram(QString::fromUtf8(OMBRY_PROGRAM));
    process.setArguments(arguments);
    process.start();
    Run run;
    run.finished = process.waitForFinished(runLimitMilliseconds);
    // The second wait lets the killed child be reaped before its exit code and remaining output
    // are read.
    if (!run.finished) process.kill(), process.waitForFinished();
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Width, height and horizontal dots per inch as PIL reads them (0 without a resolution).
struct PNGFacts {
    int width = 0;
    int height = 0;
    double dpi = 0;
};

// Null when python fails, which includes a missing file or a damaged image: `Image.open` reads
// little more than the header, and `load()` forces the pixels to be decoded.
std::optional<PNGFacts> pil(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; from PIL import Image\n"
                                 "im = Image.open(sys.argv[1]); im.load()\n"
                                 "print(im.size[0], im.size[1], im.info.get('dpi', (0, 0))[0])"),
                  path});
    if (!python.waitForFinished(runLimitMilliseconds) || python.exitCode() != 0)
        return std::nullopt;
    // A PNG of 856 by 640 without a resolution prints "856 640 0" and a newline, which stays on
    // the third word until it is trimmed.
    const QStringList words = QString::fromUtf8(python.readAllStandardOutput()).split(' ');
    if (words.size() != 3) return std::nullopt;
    return PNGFacts{words[0].toInt(), words[1].toInt(), words[2].trimmed().toDouble()};
}

// "snapshot WxH -> path" or "screenshot WxH truncated=... -> path": W and H.
std::optional<std::pair<int, int>> printedSize(const QString& out) {
    // The search is not anchored, so lines printed earlier, such as "selected: ...", do not hide
    // the size. Null means that no size was printed.
    static const QRegularExpression size(QStringLiteral(R"((?:snapshot|screenshot) (\d+)x(\d+) )"));
    const auto match = size.match(out);
    if (!match.hasMatch()) return std::nullopt;
    return std::pair(match.captured(1).toInt(), match.captured(2).toInt());
}

// Each test gets a fresh folder that is deleted with the fixture. `path` only joins names and
// creates nothing, so an image found there was written by the program.
class SnapshotModeDisplayTest : public ::testing::Test {
  protected:
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    QTemporaryDir folder;
};

TEST_F(SnapshotModeDisplayTest, PlainSnapshotIsTheTerminalsPixelSize) {
    const QString out = path("ls.png");
    const auto run = ombry({"--snapshot", out, "--", "ls", "--color=always", "/usr/bin"});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("snapshot ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(" -> " + out + "\n")) << run.out.toStdString();
    const auto printed = printedSize(run.out);
    ASSERT_TRUE(printed);
    const auto facts = pil(out);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->width, printed->first);
    EXPECT_EQ(facts->height, printed->second);
    EXPECT_EQ(facts->dpi, 0) << "the plain render records no resolution";
    // 2 x 28 + cell width x 100 by 2 x 20 + cell height x 30.
    const int cellWidth = (facts->width - 56) / 100, cellHeight = (facts->height - 40) / 30;
    // Without this, an image of margins alone would pass the next check: 56 pixels wide gives a
    // cell width of 0, and 56 + 100 * 0 is 56 again.
    EXPECT_GT(cellWidth, 0);
    // The division above rounds down, so multiplying back shows whether the cells fit exactly: 856
    // gives 8 and 856 again, while 860 also gives 8 but fails.
    EXPECT_EQ(facts->width, 56 + 100 * cellWidth);
    EXPECT_EQ(facts->height, 40 + 30 * cellHeight);
    Ombry::Testing::keepPicture(QImage(out), "snapshot-ls");

    // Fifty columns of twelve rows, and columns that do not parse mean 100.
    const auto narrow = ombry({"--snapshot", path("narrow.png"), "--cols", "50", "--rows", "12"});
    ASSERT_EQ(narrow.status, 0) << narrow.err.toStdString();
    // The cell size measured in the first run is reused: cells 8 pixels wide make this image 56 +
    // 50 * 8 = 456 wide.
    EXPECT_EQ(printedSize(narrow.out), std::pair(56 + 50 * cellWidth, 40 + 12 * cellHeight));
    const auto fallback = ombry({"--snapshot", path("abc.png"), "--cols", "abc"});
    ASSERT_EQ(fallback.status, 0) << fallback.err.toStdString();
    EXPECT_EQ(printedSize(fallback.out), std::pair(56 + 100 * cellWidth, 40 + 30 * cellHeight));
}

TEST_F(SnapshotModeDisplayTest, StyledScreenshotWritesTextAndHTMLBeforeA144DotsPerInchPNG) {
    const QString out = path("shot.png"), text = path("out.txt");
    const auto run = ombry({"--snapshot", out, "--screenshot-mode", "--style", "shadow,ocean",
                            "--text", text, "--", "echo", "hello-styled"});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("screenshot ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(" truncated=false -> " + out)) << run.out.toStdString();
    QFile plain(text), html(text + ".html");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(plain.readAll().contains("hello-styled"));
    EXPECT_TRUE(html.readAll().contains("hello-styled"));
    // Less or equal, because two files written in quick succession can carry the same timestamp.
    EXPECT_LE(QFileInfo(text + ".html").lastModified(), QFileInfo(out).lastModified());
    const auto facts = pil(out);
    ASSERT_TRUE(facts);
    // PNG stores whole pixels per metre, so the value does not come back exact: 144 dots per inch
    // is stored as 5669, which reads as about 143.99.
    EXPECT_NEAR(facts->dpi, 144, 0.5);
    EXPECT_EQ(std::pair(facts->width, facts->height), printedSize(run.out));
    // The background's margin is 112 pixels on each side at scale 2.
    const QImage image(out);
    // Two pixels in from the corner is well inside the margin, so this samples the background and
    // no terminal content.
    EXPECT_NEAR(image.pixelColor(2, 2).red(), 79, 4);
    EXPECT_NEAR(image.pixelColor(2, 2).blue(), 255, 4);
    Ombry::Testing::keepPicture(image, "snapshot-styled-ocean");

    // Without a style the PNG is the captured view itself: 112 pixels smaller on each side.
    const auto bare =
        ombry({"--snapshot", path("bare.png"), "--screenshot-mode", "--", "echo", "hello-styled"});
    ASSERT_EQ(bare.status, 0) << bare.err.toStdString();
    const auto bareSize = printedSize(bare.out);
    ASSERT_TRUE(bareSize);
    // Both runs echo the same text, so the captured views are equally large and the widths differ
    // by the two margins, 2 x 112 = 224.
    EXPECT_EQ(bareSize->first + 224, facts->width);
    EXPECT_EQ(bareSize->second + 224, facts->height);
}

TEST_F(SnapshotModeDisplayTest, OutputsThatCannotBeWrittenFailWithoutAnImage) {
    // A text path in a folder that does not exist: no PNG, status 1.
    const QString out = path("never.png");
    const QString missing = path("no-such-folder/out.txt");
    auto run = ombry({"--snapshot", out, "--screenshot-mode", "--text", missing});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    // Only the end of the error output is compared, which leaves room for other messages before
    // it.
    EXPECT_TRUE(run.err.endsWith("snapshot failed: could not write " + missing + "\n"))
        << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    // The PNG path a folder, a FIFO without a reader, a file in an unwritable place.
    const QString fifo = path("fifo.png");
    // Opening a FIFO for writing normally blocks until a reader comes, so a program that simply
    // opened it would hang; `finished` below catches that.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    // The file under /proc takes no data even from root, so this case also holds when the tests
    // run as root.
    for (const QString& target : {folder.path(), fifo, QStringLiteral("/proc/version")}) {
        // Each target is tried as a plain snapshot and as a screenshot, and both must fail with
        // the same message.
        for (const bool screenshot : {false, true}) {
            QStringList arguments{"--snapshot", target};
            if (screenshot) arguments << "--screenshot-mode";
            run = ombry(arguments);
            ASSERT_TRUE(run.finished) << target.toStdString();
            EXPECT_EQ(run.status, 1) << target.toStdString();
            EXPECT_TRUE(run.err.endsWith("snapshot failed: could not write " + target + "\n"))
                << run.err.toStdString();
        }
    }
}

TEST_F(SnapshotModeDisplayTest, SelectAndHoverPrintTheirLines) {
    // Column 0 to column 4 of row 0, both ends included: the five letters of "hello".
    auto run = ombry({"--snapshot", path("select.png"), "--select", "0,0,4,0"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("selected: hello\n")) << run.out.toStdString();
    // Three numbers instead of four: the selection is ignored and the snapshot still succeeds.
    run = ombry({"--snapshot", path("select3.png"), "--select", "1,2,3"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("selected:")) << run.out.toStdString();

    // An OSC 8 hyperlink around the text "a-link". Four backslashes here are two inside the
    // shell's quotes and one after printf, which with the escape character before it ends each
    // sequence.
    const QString link = QStringLiteral(
        "printf '\\033]8;;https://example.com/page\\033\\\\a-link\\033]8;;\\033\\\\\\n'");
    // Column 2 of row 0 lies within "a-link". That text is no address itself, so the one printed
    // can only come from the escape sequence.
    run = ombry({"--snapshot", path("hover.png"), "--hover", "2,0", "--", link});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("hover: https://example.com/page explicit=true\n"))
        << run.out.toStdString();
    // There is no link under this cell, so no hover line is printed, and that is not an error.
    run = ombry({"--snapshot", path("nohover.png"), "--hover", "40,20"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("hover:")) << run.out.toStdString();
}

TEST_F(SnapshotModeDisplayTest, ZeroColumnsAndCommandsThatNeverEndFail) {
    // Unlike "abc", which falls back to 100 columns, "0" parses as a number and makes the run fail
    // without leaving a PNG.
    auto run = ombry({"--snapshot", path("zero.png"), "--cols", "0"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("snapshot failed: ")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("zero.png")));

    // The sleep lasts as long as this test's own limit, so `finished` holds only if the program
    // gives up on the command by itself.
    run = ombry({"--snapshot", path("sleep.png"), "--", "sleep", "60"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.endsWith("snapshot failed: command timed out\n")) << run.err.toStdString();
}

}  // namespace
