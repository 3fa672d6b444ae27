#include <gtest/gtest.h>

#include <string>

#include "ui/command_ids.h"
#include "view_harness.h"

namespace sondrel {
namespace {

using test::ViewHarness;

const QColor kBlack(0, 0, 0);
const QColor kPeak(0, 192, 192);
const QColor kClipped(255, 40, 40);

// Four seconds of speech-like noise, two of digital silence, four more:
// at the fit the pause is columns 240..360 of 600.
std::string talk_pause_talk(const test::TempFile& work)
{
    int status = -1;
    test::run_command("cd '" + work.folder() +
                          "' && talk() { sox -R -D -n -r 44100 -c 2 -b 16 $1 synth $2 pinknoise tremolo 2.5 70 vol 0.4; }"
                          " && talk a.wav 4 && talk b.wav 4 && sox -D -n -r 44100 -c 2 -b 16 silence.wav trim 0 2"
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
    wait_for_waveform(h);
    ASSERT_TRUE(h.view->DrawsWaveform());
    const QImage image = h.grab();
    // The talk fills much of each lane; the pause is one row at its middle.
    for (int x : {50 + 30, 50 + 100, 50 + 1000, 50 + 420, 50 + 500})
        EXPECT_GT(lit_rows(image, x), 10) << "column " << x;
    for (int x : {50 + 260, 50 + 300, 50 + 340}) {
        EXPECT_EQ(lit_rows(image, x), 1) << "column " << x;
        EXPECT_EQ(image.pixelColor(x, 99), kPeak) << "column " << x;
        EXPECT_EQ(image.pixelColor(x, 399), kBlack) << "column " << x;
    }
    // View > Level Curve draws the bars again.
    h.view->OnCommand(ID_VIEW_LEVEL_CURVE);
    EXPECT_FALSE(h.view->DrawsWaveform());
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
    const int before = lit_rows(h.grab(), 50 + 100);
    EXPECT_FALSE(h.grab().pixelColor(50 + 100, 0) == kClipped);
    // +24 dB over the first four seconds: before any decode the envelope
    // has grown, past full scale, marked red at the lane's edge; the
    // decode keeps it so.
    const std::uint32_t frames = h.doc.GetFrameCount();
    ASSERT_TRUE(h.doc.ChangeGain(0, frames * 4 / 10 - 1, 16));
    h.host.UpdateAllViews();
    EXPECT_TRUE(h.host.Waveform().Decoding());
    QImage image = h.grab();
    EXPECT_GT(lit_rows(image, 50 + 100), before);
    EXPECT_EQ(image.pixelColor(50 + 100, 0), kClipped);
    EXPECT_NE(image.pixelColor(50 + 500, 0), kClipped);
    wait_for_waveform(h);
    EXPECT_TRUE(h.host.Waveform().Shown().all_exact());
    image = h.grab();
    EXPECT_EQ(image.pixelColor(50 + 100, 0), kClipped);
    EXPECT_NE(image.pixelColor(50 + 500, 0), kClipped);
}

}  // namespace
}  // namespace sondrel
