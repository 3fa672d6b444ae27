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
    wait_for_waveform(h);
    EXPECT_TRUE(h.host.Waveform().Shown().all_exact());
    image = h.grab();
    EXPECT_GT(clipped(image, 55, 250), 100);
    EXPECT_EQ(clipped(image, 450, 650), 0);
}

TEST(ViewSnap, SelectionEndsSnapToPauseEdgesAndMarkersUnlessShiftIsHeld)
{
    test::TempFile work;
    ViewHarness h(talk_pause_talk(work));
    h.view->OnCommand(ID_VIEW_WAVEFORM);
    h.view->OnCommand(ID_ZOOM_FIT);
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
        {"too far to snap", 50 + 100, start_x + 12, {}, talk, h.view->FrameAt(start_x + 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drag(c.from, c.to, c.modifiers);
        EXPECT_EQ(h.view->SelBegin(), c.begin);
        EXPECT_EQ(h.view->SelEnd(), c.end);
    }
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
