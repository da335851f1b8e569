// Which clipboard format a paste takes, offscreen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include "app/pane/ClipboardContent.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using Kind = ClipboardContent::Kind;

TEST(ClipboardContentTest, FormatsInOrderOfPreference) {
    Ombry::Testing::qtApp();
    // Null is accepted and reads as an empty clipboard, so a caller need not test for it first.
    EXPECT_EQ(ClipboardContent::read(nullptr).kind, Kind::empty);

    QMimeData nothing;
    EXPECT_EQ(ClipboardContent::read(&nothing).kind, Kind::empty);

    QMimeData emptyText;
    // A text format that is present but holds no characters still counts as empty, not as text.
    emptyText.setText(QString());
    EXPECT_EQ(ClipboardContent::read(&emptyText).kind, Kind::empty);

    // Files win over the text that names them; only local files count.
    QMimeData files;
    // The remote address is dropped from the list while the local file stays, so one local file is
    // enough to make this a file paste.
    files.setUrls({QUrl::fromLocalFile("/tmp/a b"), QUrl("https://example.invalid/x")});
    files.setText(QStringLiteral("/tmp/a b"));
    const auto fileContent = ClipboardContent::read(&files);
    EXPECT_EQ(fileContent.kind, Kind::fileURLs);
    EXPECT_EQ(fileContent.fileURLs, QList<QUrl>{QUrl::fromLocalFile("/tmp/a b")});

    QMimeData remoteOnly;
    // With no local file left the URL list is passed over, and the same clipboard falls through to
    // its text.
    remoteOnly.setUrls({QUrl("https://example.invalid/x")});
    remoteOnly.setText(QStringLiteral("https://example.invalid/x"));
    const auto link = ClipboardContent::read(&remoteOnly);
    EXPECT_EQ(link.kind, Kind::text);
    EXPECT_EQ(link.text, "https://example.invalid/x");

    QMimeData png;
    // These bytes are no decodable picture. They must come back exactly as given, which shows that
    // existing PNG data is handed on without decoding it.
    png.setData(QStringLiteral("image/png"), QByteArray("\x89PNG-bytes"));
    const auto pngContent = ClipboardContent::read(&png);
    EXPECT_EQ(pngContent.kind, Kind::image);
    EXPECT_EQ(pngContent.png, QByteArray("\x89PNG-bytes"));

    // Another image type Qt reads becomes PNG.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QMimeData other;
    // This offers a QImage and no image/png bytes, so the PNG has to be encoded here; decoding it
    // again must give the 4 by 3 size.
    other.setImageData(picture);
    const auto converted = ClipboardContent::read(&other);
    ASSERT_EQ(converted.kind, Kind::image);
    EXPECT_TRUE(converted.png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(converted.png, "PNG").size(), QSize(4, 3));
}

TEST(ClipboardContentTest, AtMostSixtyFourFilesInOrder) {
    Ombry::Testing::qtApp();
    QList<QUrl> urls;
    for (int i = 0; i < 100; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/file %1").arg(i));
    QMimeData files;
    files.setUrls(urls);
    const auto content = ClipboardContent::read(&files);
    ASSERT_EQ(content.fileURLs.size(), ClipboardContent::maximumFileURLs);
    // Comparing with the head of the list shows that the surplus is cut from the end and the order
    // kept, starting at "file 0".
    EXPECT_EQ(content.fileURLs, urls.mid(0, ClipboardContent::maximumFileURLs));
}
