#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "document/show_splitter.h"
#include "stream/side_by_side.h"
#include "document/sondrel_doc.h"
#include "support/mpg123_decode.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// Runs each job on a worker thread, as the editor does. The worker waits
// until `during` (the user, on this thread) has acted while the job is
// under way; then this thread waits for the worker.
class WorkerHost : public HeadlessHost {
public:
    std::function<void(JobProgress&)> during;
    // On this thread once the worker has done the job, before RunJob returns.
    std::function<void()> after;
    std::vector<std::string> jobs;
    bool ran_on_worker = false;

    void RunJob(const std::string& what, JobProgress& progress, const std::function<void()>& job) override
    {
        jobs.push_back(what);
        std::latch go(1);
        const std::thread::id here = std::this_thread::get_id();
        std::thread worker([&] {
            go.wait();
            ran_on_worker = std::this_thread::get_id() != here;
            job();
        });
        if (during)
            during(progress);
        go.count_down();
        worker.join();
        if (after)
            after();
    }
};

struct JobDoc {
    WorkerHost host;
    InProcessClipboard clipboard;
    test::TempFile file{test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3"};
    CSondrelDoc doc{host, clipboard};

    JobDoc()
    {
        EXPECT_TRUE(doc.OnOpenDocument(file.path()));
    }
};

TEST(DocumentJobs, ScanAndSaveRunOnAWorkerAndNothingEditsTheDocumentMeanwhile)
{
    JobDoc d;
    // A window painting while the scan runs sees the document as it was:
    // the frames come in only once the job is over.
    bool looked = false;
    d.host.after = [&] {
        EXPECT_EQ(d.doc.GetFrameCount(), 0u);
        EXPECT_TRUE(d.doc.segments().empty());
        looked = true;
    };
    d.doc.RunScan();
    d.host.after = nullptr;
    EXPECT_TRUE(looked);
    const std::uint32_t frames = d.doc.GetFrameCount();
    ASSERT_GT(frames, 100u);
    EXPECT_TRUE(d.host.ran_on_worker);
    d.doc.EraseSelection(0, 9);
    test::TempFile out;
    bool checked = false;
    d.host.during = [&](JobProgress&) {
        // What a user could reach for while the save runs.
        EXPECT_TRUE(d.doc.IsBusy());
        EXPECT_FALSE(d.doc.CanEdit());
        d.doc.EraseSelection(0, 9);
        d.doc.Undo();
        EXPECT_FALSE(d.doc.AddMarker(5, "late"));
        EXPECT_FALSE(d.doc.ChangeGain(0, 5, 2));
        EXPECT_FALSE(d.doc.OnSaveDocument(out.path() + ".second"));
        EXPECT_EQ(d.doc.GetFrameCount(), frames - 10);
        checked = true;
    };
    ASSERT_TRUE(d.doc.OnSaveDocument(out.path())) << d.doc.SaveError();
    EXPECT_TRUE(checked);
    EXPECT_EQ(d.host.jobs, (std::vector<std::string>{"Opening show.mp3", "Saving " + out.path().substr(out.path().rfind('/') + 1)}));
    EXPECT_FALSE(d.doc.IsBusy());
    EXPECT_TRUE(d.doc.CanEdit());
    EXPECT_EQ(d.doc.GetMarkerCount(), 0u);
    const test::Decoded decoded = test::decode_with_mpg123(out.path());
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), frames - 10 + 1);  // and the MPEG-1 frame before, as preroll
    EXPECT_EQ(test::folder_entries(out.folder()).size(), 1u);  // no second save, no temporary file
}

TEST(DocumentJobs, ACancelledJobLeavesEverythingAsItWas)
{
    // Cancelled as soon as it starts: the scan opens nothing, a save writes
    // nothing and changes nothing, a split writes no part.
    JobDoc d;
    d.host.during = [](JobProgress& progress) { progress.cancel(); };
    d.doc.RunScan();
    EXPECT_TRUE(d.doc.ScanCancelled());
    EXPECT_EQ(d.doc.GetFrameCount(), 0u);
    EXPECT_TRUE(d.doc.ScanError().empty());

    JobDoc e;
    e.doc.RunScan();
    ASSERT_GT(e.doc.GetFrameCount(), 100u);
    e.doc.EraseSelection(0, 9);
    const std::vector<std::uint8_t> before = test::read_file_bytes(e.file.path());
    e.host.during = [](JobProgress& progress) { progress.cancel(); };
    EXPECT_FALSE(e.doc.OnSaveDocument(e.file.path()));
    EXPECT_TRUE(e.doc.SaveCancelled());
    EXPECT_EQ(test::read_file_bytes(e.file.path()), before);
    EXPECT_EQ(test::folder_entries(e.file.folder()), std::vector<std::string>{"show.mp3"});
    EXPECT_TRUE(e.doc.IsModified());
    EXPECT_TRUE(e.doc.CanEdit());

    std::vector<SplitPart> parts = {{0, 40, "", ""}, {41, e.doc.GetFrameCount() - 1, "", ""}};
    ASSERT_TRUE(name_parts(parts, e.file.folder(), "part{n}.mp3", e.file.path()));
    Result<bool> written = Result<bool>(true);
    e.doc.RunJob("Splitting", e.doc.GetFrameCount(), [&] { written = write_parts(e.doc, parts); });
    EXPECT_FALSE(written);
    EXPECT_TRUE(e.doc.Job().cancelled());
    EXPECT_NE(written.error().find("the split was cancelled"), std::string::npos) << written.error();
    EXPECT_EQ(test::folder_entries(e.file.folder()), std::vector<std::string>{"show.mp3"});
}

TEST(SideBySide, DocumentsOpenedTogetherAreThoseOpenedOneByOne)
{
    // As the command line's join opens its inputs: one host and one
    // clipboard for all, each document scanned on a thread of its own.
    const std::vector<std::string> names = {"vbr-xing.mp3", "cbr-crc.mp3", "mono-crc.mp3", "mpeg2-22k.mp3",
                                            "id3v2.mp3",    "cbr-320.mp3", "ffmpeg-id3.mp3", "mpeg25-8k-mono.mp3"};
    HeadlessHost host;
    InProcessClipboard clipboard;
    const auto open = [&](const std::string& name) {
        auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
        EXPECT_TRUE(doc->OnOpenDocument(test::fixture_path(name)));
        doc->RunScan();
        return doc;
    };
    std::vector<std::unique_ptr<CSondrelDoc>> together(names.size());
    run_side_by_side(0, names.size(), [&](std::size_t k) { together[k] = open(names[k]); });
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const auto alone = open(names[k]);
        ASSERT_EQ(together[k]->GetFrameCount(), alone->GetFrameCount());
        ASSERT_GT(alone->GetFrameCount(), 0u);
        for (std::uint32_t i = 0; i < alone->GetFrameCount(); ++i) {
            ASSERT_EQ(together[k]->GetFrameLevel(i), alone->GetFrameLevel(i)) << i;
            ASSERT_EQ(together[k]->GetTimeAt(i + 1), alone->GetTimeAt(i + 1)) << i;
        }
        EXPECT_EQ(together[k]->GetMarkerCount(), alone->GetMarkerCount());
    }
}

}  // namespace
}  // namespace sondrel
