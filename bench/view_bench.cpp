// Opens a file in the waveform view on Qt's offscreen platform and prints
// how long the scan took, the longest stretch in which the window could not
// paint, when the waveform was decoded (on every core, and beside it the
// same decode on one) and what it holds in memory, and how long a full
// repaint takes at every zoom from the closest to the one where the whole
// document fits, of the waveform and of the level curve, beside the first
// paint at each zoom (which below zoom 1 builds the column maxima once).
//   view_bench FILE
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "document/clipboard.h"
#include "document/sondrel_doc.h"
#include "document/waveform_decode.h"
#include "stream/side_by_side.h"
#include "ui/command_ids.h"
#include "ui/qt_document_host.h"
#include "ui/sondrel_view.h"

namespace {

// An event that posts itself again whenever it is delivered: the longest
// gap between deliveries is the longest time the window could not paint.
class Heartbeat : public QObject {
public:
    Heartbeat()
    {
        clock_.start();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    void Restart()
    {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    double longest_ms() const { return static_cast<double>(longest_) / 1e6; }

protected:
    void customEvent(QEvent*) override
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

double repaint_ms(sondrel::CSondrelView& view)
{
    QElapsedTimer clock;
    clock.start();
    const int rounds = 5;
    for (int k = 0; k < rounds; ++k)
        view.grab();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: view_bench FILE\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    sondrel::QtDocumentHost host;
    Heartbeat heartbeat;
    sondrel::InProcessClipboard clipboard;
    sondrel::CSondrelDoc doc(host, clipboard);
    sondrel::ViewFocus focus;
    sondrel::CSondrelView view(doc, host, focus);
    host.SetProgressParent(&view);
    if (!doc.OnOpenDocument(argv[1]))
        return 1;
    view.resize(1250, 615);  // a 1200 x 600 waveform
    view.show();
    QElapsedTimer clock;
    clock.start();
    heartbeat.Restart();
    view.OnInitialUpdate();
    const double scan_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double stall_ms = heartbeat.longest_ms();
    std::printf("frames %u, open and scan %.0f ms, longest stretch without painting %.1f ms\n", doc.GetFrameCount(),
                scan_ms, stall_ms);
    std::fflush(stdout);
    sondrel::WaveformKeeper& keeper = host.Waveform();
    keeper.WaitForDecode();
    QCoreApplication::processEvents();  // the keeper takes the decode
    const double ready_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const sondrel::Waveform& waveform = keeper.Shown();
    const double hours = doc.GetTimeAt(doc.GetFrameCount()) / 3.6e6;
    std::printf("cores %zu: waveform ready %.0f ms after the open began (%.0f ms after the scan), %s\n",
                sondrel::side_by_side_width(), ready_ms, ready_ms - scan_ms,
                keeper.Ready() && waveform.all_exact() ? "every frame exact" : "NOT READY");
    std::printf("waveform memory %.2f MB, %.2f MB per hour of %u channel(s)\n", static_cast<double>(waveform.bytes()) / 1e6,
                static_cast<double>(waveform.bytes()) / 1e6 / hours, waveform.channels());
    {
        QElapsedTimer one;
        one.start();
        sondrel::Waveform alone;
        sondrel::decode_waveform(doc.Snapshot(), {{0, doc.GetFrameCount() - 1}}, alone, {}, {60, 1});
        const double one_ms = static_cast<double>(one.nsecsElapsed()) / 1e6;
        std::printf("the same decode on 1 core: %.0f ms (%.1fx the decode on %zu)\n", one_ms,
                    one_ms / (ready_ms - scan_ms), sondrel::side_by_side_width());
    }
    {
        // An erase in the middle and a gain change over a tenth: the time
        // until the window can paint again, and until the frames it changed
        // are decoded anew and drawn exactly.
        const std::uint32_t middle = doc.GetFrameCount() / 2;
        struct Edit {
            const char* what;
            std::function<void()> apply;
        };
        const Edit edits[] = {
            {"erase 1000 frames", [&] { doc.EraseSelection(middle, middle + 999); }},
            {"gain +3 steps over a tenth", [&] { doc.ChangeGain(middle, middle + doc.GetFrameCount() / 10, 3); }},
        };
        for (const Edit& edit : edits) {
            QElapsedTimer edit_clock;
            edit_clock.start();
            edit.apply();
            host.UpdateAllViews();
            view.grab();
            const double shown_ms = static_cast<double>(edit_clock.nsecsElapsed()) / 1e6;
            keeper.WaitForDecode();
            QCoreApplication::processEvents();
            const double exact_ms = static_cast<double>(edit_clock.nsecsElapsed()) / 1e6;
            std::printf("%s: painted %.1f ms after, decoded anew %.0f ms after (%s)\n", edit.what, shown_ms, exact_ms,
                        keeper.Shown().all_exact() ? "every frame exact" : "NOT EXACT");
        }
    }
    std::fflush(stdout);
    for (int k = 0; k < 5; ++k)
        view.OnCommand(sondrel::ID_ZOOM_IN);
    while (true) {
        // The first paint after a zoom out of zoom 1 builds the overview of
        // column maxima once; the repaints after it read it.
        QElapsedTimer first_paint;
        first_paint.start();
        view.grab();
        const double first_ms = static_cast<double>(first_paint.nsecsElapsed()) / 1e6;
        const double waveform_ms = repaint_ms(view);
        view.OnCommand(sondrel::ID_VIEW_LEVEL_CURVE);
        const double curve_ms = repaint_ms(view);
        view.OnCommand(sondrel::ID_VIEW_WAVEFORM);
        std::printf("zoom %-12g first paint %6.2f ms, repaint: waveform %.2f ms, level curve %.2f ms\n", view.Zoom(),
                    first_ms, waveform_ms, curve_ms);
        std::fflush(stdout);
        if (view.ZoomOutOff())
            break;
        view.OnCommand(sondrel::ID_ZOOM_OUT);
    }
    return 0;
}
