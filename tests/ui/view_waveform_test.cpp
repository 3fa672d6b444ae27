#include <gtest/gtest.h>

#include <string>

#include "document/pause_finder.h"
#include "ui/command_ids.h"
#include "view_harness.h"

namespace sondrel {
namespace {

using test::ViewHarness;

const QColor kBlack(0, 0, 0);
const QColor kPeak(0, 192, 192);
const QColor kClipped(255, 40, 40);

// Four seconds of speech-like noise, three of digital silence, four more:
// at the fit the pause is columns 218..382 of 600.
std::string talk_pause_talk(const test::TempFile& work)
{
    int status = -1;
    test::run_command("cd '" + work.folder() +
                          "' && talk() { sox -R -D -n -r 44100 -c 2 -b 16 $1 synth $2 pinknoise tremolo 2.5 70 vol 0.4; }"
                          " && talk a.wav 4 && talk b.wav 4 && sox -D -n -r 44100 -c 2 -b 16 silence.wav trim 0 3"
                          " && sox -D a.wav silence.wav b.wav show.wav && lame --quiet -b 128 show.wav show.mp3",
                      &status);
    EXPECT_EQ(status, 0) << "sox and lame are needed";
    return work.folder() + "/show.mp3";
}

// The rows of column x that are not background, in the upper lane.
int lit_rows(const QImage& image, int x)
{
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        lit += image.pixelColor(x, y) != kBlack;
    return lit;
}

// Waits until the waveform has been decoded and taken.
void wait_for_waveform(ViewHarness& h)
{
    h.host.Waveform().WaitForDecode();
    ASSERT_TRUE(test::spin_until([&] { return !h.host.Waveform().Decoding(); }));
}

TEST(ViewWaveform, PausesShowAsAFlatLineBetweenTheTalk)
{
    test::TempFile work;
    ViewHarness h(talk_pause_talk(work));
    h.view->OnCommand(ID_VIEW_WAVEFORM);
    h.click(600, 300, Qt::RightButton);  // the cursor out of the way
    h.view->OnCommand(ID_ZOOM_FIT);
    // Until the decode is taken, the level curve: a bar from the bottom up.
    EXPECT_FALSE(h.view->DrawsWaveform());
    EXPECT_EQ(h.pixel(50 + 100, 399), kPeak);
    EXPECT_FALSE(h.view->m_pLevelScale->isHidden());
    wait_for_waveform(h);
    ASSERT_TRUE(h.view->DrawsWaveform());
    // The level handles set the curve's window: beside the waveform, its own scale.
    EXPECT_TRUE(h.view->m_pLevelScale->isHidden());
    const QImage image = h.grab();
    // The talk fills much of each lane; the pause is one row at its middle.
    for (int x : {50 + 30, 50 + 100, 50 + 1000, 50 + 420, 50 + 500})
        EXPECT_GT(lit_rows(image, x), 3) << "column " << x;
    for (int x : {50 + 260, 50 + 300, 50 + 340}) {
        EXPECT_EQ(lit_rows(image, x), 1) << "column " << x;
        EXPECT_EQ(image.pixelColor(x, 99), kPeak) << "column " << x;
        EXPECT_EQ(image.pixelColor(x, 399), kBlack) << "column " << x;
    }
    // View > Level Curve draws the bars again.
    h.view->OnCommand(ID_VIEW_LEVEL_CURVE);
    EXPECT_FALSE(h.view->DrawsWaveform());
    EXPECT_FALSE(h.view->m_pLevelScale->isHidden());
    EXPECT_EQ(h.pixel(50 + 100, 399), kPeak);
}

TEST(ViewWaveform, AGainShowsAtOnceAndClipsInRed)
{
    test::TempFile work;
    ViewHarness h(talk_pause_talk(work));
    h.view->OnCommand(ID_VIEW_WAVEFORM);
    h.click(600, 300, Qt::RightButton);
    h.view->OnCommand(ID_ZOOM_FIT);
    wait_for_waveform(h);
    // Columns marked clipped at the top edge, in the first talk and in the last.
    auto clipped = [](const QImage& image, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += image.pixelColor(x, 0) == kClipped;
        return n;
    };
    const int before = lit_rows(h.grab(), 50 + 100);
    EXPECT_EQ(clipped(h.grab(), 50, 650), 0);
    // +24 dB over the first four seconds: before any decode the envelope
    // has grown, past full scale, marked red at the lane's edge; the
    // decode keeps it so.
    const std::uint32_t frames = h.doc.GetFrameCount();
    ASSERT_TRUE(h.doc.ChangeGain(0, frames * 4 / 10 - 1, 16));
    h.host.UpdateAllViews();
    EXPECT_TRUE(h.host.Waveform().Decoding());
    QImage image = h.grab();
    EXPECT_GT(lit_rows(image, 50 + 100), before);
    EXPECT_GT(clipped(image, 55, 250), 100);
    EXPECT_EQ(clipped(image, 450, 650), 0);
    // Negative samples clip at the lane's bottom edge.
    int bottom_red = 0;
    for (int x = 55; x < 250; ++x)
        bottom_red += image.pixelColor(x, 198) == kClipped;
    EXPECT_GT(bottom_red, 100);
    wait_for_waveform(h);
    EXPECT_TRUE(h.host.Waveform().Shown().all_exact());
    image = h.grab();
    EXPECT_GT(clipped(image, 55, 250), 100);
    EXPECT_EQ(clipped(image, 450, 650), 0);
}

TEST(ViewWaveform, SelectedAndNotYetDecodedColumnsShowAsSuch)
{
    const QColor kSelectedPeak(0, 255, 255);
    const QColor kPending(70, 70, 70);
    test::TempFile work;
    ViewHarness h(talk_pause_talk(work));
    h.view->OnCommand(ID_VIEW_WAVEFORM);
    h.view->OnCommand(ID_ZOOM_FIT);
    wait_for_waveform(h);
    auto count = [](const QImage& image, int from, int to, const QColor& colour) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 400; ++y)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    h.view->SelectFrames(h.view->FrameAt(50 + 60), h.view->FrameAt(50 + 160));
    QImage image = h.grab();
    EXPECT_GT(count(image, 50 + 70, 50 + 150, kSelectedPeak), 200);
    EXPECT_EQ(count(image, 50 + 400, 50 + 500, kSelectedPeak), 0);
    // The same file's frames from another document, pasted at the start:
    // not decoded yet, they show as pending until the decode is taken.
    HeadlessHost other_host;
    CSondrelDoc other(other_host, h.clipboard);
    ASSERT_TRUE(other.OnOpenDocument(work.folder() + "/show.mp3"));
    other.RunScan();
    other.CopyToClipboard(0, other.GetFrameCount() - 1);
    h.doc.PasteFromClipboard(0);
    h.host.UpdateAllViews();
    h.view->OnCommand(ID_ZOOM_FIT);
    ASSERT_TRUE(h.view->DrawsWaveform());
    image = h.grab();
    EXPECT_GT(count(image, 50 + 20, 50 + 280, kPending), 1000);  // the first half
    EXPECT_EQ(count(image, 50 + 320, 50 + 580, kPending), 0);
    wait_for_waveform(h);
    EXPECT_EQ(count(h.grab(), 50, 650, kPending), 0);
    // Zoomed in, a frame spans columns, each showing its granule: none pending.
    for (int k = 0; k < 12; ++k)
        h.view->OnCommand(ID_ZOOM_IN);
    ASSERT_GE(h.view->Zoom(), 3.0);
    image = h.grab();
    EXPECT_EQ(count(image, 50, 650, kPending), 0);
    EXPECT_GT(count(image, 50, 650, QColor(0, 192, 192)) + count(image, 50, 650, kSelectedPeak), 1000);
    // The level strip marks each lane's scale: full scale at its edge,
    // -6 dB halfway to the middle (rows 0..199 for the upper lane).
    const QColor kMark(255, 255, 255);
    EXPECT_EQ(image.pixelColor(47, 0), kMark);
    EXPECT_EQ(image.pixelColor(47, 99 - 50), kMark);
    EXPECT_EQ(image.pixelColor(47, 99), kMark);
    EXPECT_EQ(image.pixelColor(47, 30), kBlack);
}

TEST(ViewWaveform, ItsPausesAreThoseThePauseFinderFinds)
{
    // The pauses snapping uses, from the waveform's granules, against the
    // pause finder's own decode of 100 ms windows: the same pauses, their
    // edges within two frames, around the three seconds of silence at 4 s.
    test::TempFile work;
    ViewHarness h(talk_pause_talk(work));
    wait_for_waveform(h);
    const std::vector<Pause> from_waveform = pauses_in_waveform(h.doc, h.host.Waveform().Shown(), PauseRule{});
    const std::vector<Pause> found = find_pauses(h.doc, PauseRule{});
    ASSERT_EQ(from_waveform.size(), 1u);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(from_waveform[0].first, found[0].first, 2);
    EXPECT_NEAR(from_waveform[0].last, found[0].last, 2);
    EXPECT_NEAR(static_cast<double>(from_waveform[0].start_ms), 4000, 60);
    EXPECT_NEAR(static_cast<double>(from_waveform[0].end_ms), 7000, 60);
    // With a threshold above the talk, everything is one pause; frames not
    // decoded yet are never one.
    PauseRule loud;
    loud.below_dbfs = 0;
    EXPECT_EQ(pauses_in_waveform(h.doc, h.host.Waveform().Shown(), loud).size(), 1u);
    Waveform pending = h.host.Waveform().Shown();
    HeadlessHost other_host;
    CSondrelDoc other(other_host, h.clipboard);
    ASSERT_TRUE(other.OnOpenDocument(work.folder() + "/show.mp3"));
    other.RunScan();
    other.CopyToClipboard(0, other.GetFrameCount() - 1);
    h.doc.PasteFromClipboard(h.doc.GetFrameCount());
    pending.follow(h.doc.frames());
    const std::vector<Pause> with_paste = pauses_in_waveform(h.doc, pending, loud);
    ASSERT_EQ(with_paste.size(), 1u);
    // (within a frame: window ends round to the millisecond)
    EXPECT_LE(with_paste[0].last, other.GetFrameCount());
}

TEST(ViewSnap, SelectionEndsSnapToPauseEdgesAndMarkersUnlessShiftIsHeld)
{
    test::TempFile work;
    ViewHarness h(talk_pause_talk(work));
    h.view->OnCommand(ID_VIEW_WAVEFORM);
    h.view->OnCommand(ID_ZOOM_FIT);
    // Before the waveform is in there are no pauses to snap to.
    const int pause_x = 50 + 218;  // four seconds of eleven
    h.press(50 + 100, 100);
    h.move(pause_x + 4, 100, Qt::LeftButton);
    EXPECT_NE(h.view->cursor().shape(), Qt::SplitHCursor);
    h.release(pause_x + 4, 100);
    wait_for_waveform(h);
    const std::vector<Pause> pauses = pauses_in_waveform(h.doc, h.host.Waveform().Shown(), PauseRule{});
    ASSERT_EQ(pauses.size(), 1u);
    const std::uint32_t pause_start = pauses[0].first;
    const std::uint32_t pause_end = pauses[0].last + 1;
    const int start_x = h.view->ColumnOf(pause_start);
    const int end_x = h.view->ColumnOf(pause_end);
    ASSERT_GT(end_x - start_x, 100);
    auto drag = [&](int from, int to, Qt::KeyboardModifiers modifiers = {}) {
        h.view->OnCommand(ID_EDIT_SELECT_NONE);
        h.press(from, 100);
        h.move((from + to) / 2, 100, Qt::LeftButton, modifiers);
        h.move(to, 100, Qt::LeftButton, modifiers);
        test::send_mouse(h.view.get(), QEvent::MouseButtonRelease, {to, 100}, Qt::LeftButton, Qt::NoButton, modifiers);
    };
    struct Case {
        const char* what;
        int from;
        int to;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t begin;
        std::uint32_t end;
    };
    const std::uint32_t talk = h.view->FrameAt(50 + 100);
    const std::uint32_t after = h.view->FrameAt(50 + 500);
    const Case cases[] = {
        {"up to the pause: it ends before it", 50 + 100, start_x + 4, {}, talk, pause_start - 1},
        {"back to the pause's end: it begins there", 50 + 500, end_x - 5, {}, pause_end, after},
        {"Shift places it freely", 50 + 100, start_x + 4, Qt::ShiftModifier, talk, h.view->FrameAt(start_x + 4)},
        {"too far to snap", 50 + 100, start_x + 7, {}, talk, h.view->FrameAt(start_x + 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drag(c.from, c.to, c.modifiers);
        EXPECT_EQ(h.view->SelBegin(), c.begin);
        EXPECT_EQ(h.view->SelEnd(), c.end);
    }
    // The pointer shows a snap while the end is held there, and not with Shift.
    h.view->OnCommand(ID_EDIT_SELECT_NONE);
    h.press(50 + 100, 100);
    h.move(start_x + 4, 100, Qt::LeftButton);
    EXPECT_EQ(h.view->cursor().shape(), Qt::SplitHCursor);
    h.move(start_x + 4, 100, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NE(h.view->cursor().shape(), Qt::SplitHCursor);
    h.release(start_x + 4, 100);
    // A marker in the talk after the pause.
    const std::uint32_t marker = h.view->FrameAt(50 + 450);
    ASSERT_TRUE(h.doc.AddMarker(marker, "Here"));
    h.host.UpdateAllViews();
    drag(50 + 500, h.view->ColumnOf(marker) + 3);
    EXPECT_EQ(h.view->SelBegin(), marker);
    // View > Snap off: no end snaps.
    h.view->OnCommand(ID_VIEW_SNAP);
    EXPECT_FALSE(h.view->QueryCommand(ID_VIEW_SNAP).checked);
    drag(50 + 100, start_x + 4);
    EXPECT_EQ(h.view->SelEnd(), h.view->FrameAt(start_x + 4));
}

}  // namespace
}  // namespace sondrel
