// The transfers list over a real transfer queue: status lines and controls by state, the
// progress bar while a sized transfer runs, pause, cancel, resume and "Clear Finished" through
// the buttons, "Show in File Manager" on a finished download, and the list's height cap.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include "OmbryLibrary/tests/sftp/FakeTransferBackend.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/files/TransfersView.h"
#include "app/tests/files/FilesTestSupport.h"

namespace Ombry {
namespace {

using namespace Testing;
using OmbryLibrary::TransferItem;
using Kind = TransferItem::State::Kind;

// One test gives hand-made items to the static statusText, and the other drives a real transfer
// queue over a fake backend. In the second, a change in the queue calls the model's observer,
// which refreshes the view, and clicks on the row buttons go back to the queue. The backend's gate
// holds a running transfer in place so that its row can be examined. The queue and the view change
// through the Qt loop, so the test waits for a state before it reads the widgets.
TransferItem item(TransferItem::Direction direction, Kind kind) {
    TransferItem made(VarekAICore::UUID::random(), direction, "/srv/in.csv", "/home/u/in.csv",
                      "build-host", 100, true);
    made.state = TransferItem::State::of(kind);
    // The count differs from the size of 100 given above, so a status built from the size instead
    // of the transferred bytes would not match.
    made.transferred = 1500;
    return made;
}

TEST(TransfersViewTest, StatusLinesByState) {
    qtApp();
    // The expected text comes from the same formatting function as the view's, so the test fixes
    // where the amount appears and not how it is written.
    const QString bytes = byteCountText(1500);
    auto done = item(TransferItem::Direction::download, Kind::done);
    // Twelve characters replace twelve, so the checksum keeps its length of 64. The status shows
    // just those first twelve, followed by an ellipsis.
    done.checksum = std::string(64, 'a').replace(0, 12, "0123456789ab");
    auto failed = item(TransferItem::Direction::upload, Kind::queued);
    // The failed state is built by its own function because it carries a message, which then
    // serves as the whole status line.
    failed.state = TransferItem::State::failed("Skipped: the destination exists.");
    const struct {
        TransferItem item;
        QString status;
    } cases[] = {
        {item(TransferItem::Direction::download, Kind::queued), "Waiting \u00B7 build-host"},
        {item(TransferItem::Direction::download, Kind::running), bytes + " \u00B7 build-host"},
        {item(TransferItem::Direction::upload, Kind::paused),
         "Paused at " + bytes + " \u2014 resumes where it stopped"},
        {item(TransferItem::Direction::upload, Kind::verifying), "Verifying SHA-256\u2026"},
        {done, "Done \u00B7 SHA-256 0123456789ab\u2026"},
        {item(TransferItem::Direction::upload, Kind::done), "Done (no checksum tool on the host)"},
        {item(TransferItem::Direction::upload, Kind::cancelled),
         "Cancelled \u2014 you can retry this transfer"},
        {failed, "Skipped: the destination exists."},
    };
    // The number of the state is added to a failure, since the cases have no names of their own.
    for (const auto& entry : cases)
        EXPECT_EQ(TransfersView::statusText(entry.item), entry.status)
            << static_cast<int>(entry.item.state.kind);
}

// A model with its queue, the view over it and the backend, wired together for one test. The
// temporary folder is declared first and is therefore destroyed last, after the view and the model
// that use it.
struct QueuedTransfers {
    explicit QueuedTransfers(std::function<void(const std::string&, bool)> showInFileManager)
        : folder("ombry-transfers-view") {
        qtApp();
        OmbryLibrary::FilesModel::Dependencies dependencies;
        dependencies.mainQueue = postToQtLoop;
        dependencies.cacheParent = folder.path;
        model = OmbryLibrary::FilesModel::make(std::move(dependencies));
        view = std::make_unique<TransfersView>(model, std::move(showInFileManager));
        // The observer captures this object and uses the view, so it is set only once the view
        // exists.
        model->setObserver([this] { view->refresh(); });
        view->resize(320, 400);
        view->show();
    }
    // The gate is opened first, because a transfer held by it could not end and the wait below
    // would be in vain. The wait asks for runs and not states, since an item may already be paused
    // or cancelled while its run is still winding down. The observer is removed before the close,
    // so no late change reaches this object.
    ~QueuedTransfers() {
        backend->gate.open();
        spinUntil([&] {
            for (const auto& item : model->transferItems())
                if (model->transfers().hasRun(item.id)) return false;
            return true;
        });
        model->setObserver({});
        model->close();
    }
    // Puts a file of the given size on the fake host and queues its download into the temporary
    // folder. Returns the id that the queue gives back.
    VarekAICore::UUID download(const std::string& name, std::uint64_t size) {
        backend->putFile("/srv/" + name, std::string(size, 'x'));
        TransferItem made(VarekAICore::UUID::random(), TransferItem::Direction::download,
                          "/srv/" + name, (folder.path / name).string(), "build-host", size, true);
        return model->transfers().enqueue(made, backend);
    }
    const TransferItem& at(std::size_t index) const { return model->transferItems().at(index); }
    // An index outside the list gives null here, while at() throws. status() uses the row without
    // a check, so its callers first wait until the row exists.
    QWidget* row(int index) const { return view->rows().value(index); }
    QString status(int index) const {
        return row(index)->findChild<QLabel*>(TransfersView::Names::status)->text();
    }

    OmbryLibrary::Testing::TemporaryFolder folder;
    std::shared_ptr<OmbryLibrary::Testing::FakeTransferBackend> backend =
        std::make_shared<OmbryLibrary::Testing::FakeTransferBackend>();
    std::shared_ptr<OmbryLibrary::FilesModel> model;
    std::unique_ptr<TransfersView> view;
};

TEST(TransfersViewTest, ControlsActOnARealQueue) {
    FilesDesktop recorded;
    RecordingDesktop desktop(recorded);
    // The recorder must already be in place, because the view is given the function as it is at
    // this point. Being declared last, the transfers are also destroyed before the recorder that
    // the function writes to.
    QueuedTransfers transfers(recorded.showInFileManager);
    EXPECT_EQ(transfers.view->scrollArea()->maximumHeight(), 160);
    // With one transfer at a time and the gate closed, the first item stays running and the second
    // stays waiting for as long as the test needs.
    transfers.model->transfers().setMaxConcurrent(1);
    transfers.backend->gate.close();
    transfers.download("first.bin", 4000);
    transfers.download("second.bin", 10);

    // The rows are awaited along with the queue's state, because the view follows the queue only
    // when its observer is called.
    ASSERT_TRUE(spinUntil([&] {
        return transfers.model->transferItems().size() == 2 &&
               transfers.at(0).state.kind == Kind::running && transfers.at(0).transferred > 0 &&
               transfers.view->rows().size() == 2;
    }));
    EXPECT_EQ(transfers.status(0), byteCountText(4000) + " \u00B7 build-host");
    EXPECT_TRUE(transfers.row(0)->findChild<QProgressBar*>(TransfersView::Names::progress));
    EXPECT_EQ(buttonTips(transfers.row(0)), (QStringList{"Pause", "Cancel"}));
    EXPECT_EQ(transfers.status(1), "Waiting \u00B7 build-host");
    EXPECT_FALSE(transfers.row(1)->findChild<QProgressBar*>(TransfersView::Names::progress));
    EXPECT_EQ(buttonTips(transfers.row(1)), (QStringList{"Pause", "Cancel"}));

    // The waiting item is cancelled before the running one is paused. The other way round, the
    // pause would free the only place and the second transfer could start.
    buttonWithTip(transfers.row(1), "Cancel")->click();
    buttonWithTip(transfers.row(0), "Pause")->click();
    // The state alone is not enough: the run has to be over as well, so that the transferred count
    // read below no longer changes.
    ASSERT_TRUE(spinUntil([&] {
        return transfers.at(0).state.kind == Kind::paused &&
               !transfers.model->transfers().hasRun(transfers.at(0).id);
    }));
    EXPECT_EQ(transfers.status(0), "Paused at " + byteCountText(transfers.at(0).transferred) +
                                       " \u2014 resumes where it stopped");
    EXPECT_EQ(buttonTips(transfers.row(0)), QStringList{"Resume"});
    EXPECT_EQ(transfers.status(1), "Cancelled \u2014 you can retry this transfer");
    EXPECT_EQ(buttonTips(transfers.row(1)), QStringList{"Resume"});

    // "Clear Finished" removes the cancelled item only.
    transfers.view->findChild<QPushButton*>(TransfersView::Names::clearFinished)->click();
    // The paused item is unfinished and stays, so index 0 still means the first transfer.
    ASSERT_TRUE(spinUntil([&] { return transfers.view->rows().size() == 1; }));

    // The gate opens before the click, so the resumed transfer can run through to the end.
    transfers.backend->gate.open();
    buttonWithTip(transfers.row(0), "Resume")->click();
    ASSERT_TRUE(spinUntil([&] { return transfers.at(0).state.kind == Kind::done; }));
    ASSERT_TRUE(transfers.at(0).checksum);
    EXPECT_EQ(transfers.status(0),
              QString::fromStdString("Done \u00B7 SHA-256 " +
                                     transfers.at(0).checksum->substr(0, 12) + "\u2026"));
    buttonWithTip(transfers.row(0), "Show in File Manager")->click();
    // The recorder's prefix shows that the path was passed as a file, so the file manager can be
    // asked to point at it and not to open it as a folder.
    EXPECT_EQ(desktop.shown, std::vector<std::string>{"file " + transfers.at(0).localURL});

    // The remaining item is now done, so the same button that spared it while it was paused
    // removes it.
    transfers.view->findChild<QPushButton*>(TransfersView::Names::clearFinished)->click();
    ASSERT_TRUE(spinUntil([&] { return transfers.view->rows().empty(); }));
}

}  // namespace
}  // namespace Ombry
