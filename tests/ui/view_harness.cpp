/*
 * Builds a real document and view for the UI tests and drives them with synthetic input. Either
 * constructor ends in open(), which loads the document, shows the view and initialises it. The
 * mouse helpers deliver their events synchronously, so a test can check the view on the next line;
 * what is posted or comes from another thread has to be waited for with spin_until().
 */
#include "view_harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>

#include "support/synthetic_frames.h"
#include "ui/command_ids.h"

namespace sondrel::test {

std::vector<std::uint8_t> stream_of_levels(const std::vector<unsigned>& levels)
{
    BitWriter w;
    for (unsigned level : levels) {
        SynthFrame f;
        for (auto& granule : f.global_gain)
            for (unsigned& gain : granule)
                gain = level;
        f.part2_3_length[0][0] = 8;  // coded values: not a silent frame
        write_synth_frame(w, f);
    }
    return w.bytes();
}

ViewHarness::ViewHarness(const std::vector<std::uint8_t>& bytes, int width, int height)
{
    file = std::make_unique<TempFile>(bytes);
    open(file->path(), width, height);
}

ViewHarness::ViewHarness(const std::string& path, int width, int height)
{
    open(path, width, height);
}

void ViewHarness::open(const std::string& path, int width, int height)
{
    // Installed before the document is opened, so that messages raised while opening are recorded
    // too. Each is answered with ok, so no dialog waits for a click.
    host.SetMessagePresenter([this](const QString& text, MessageButtons, const QString&) {
        messages.push_back(text.toStdString());
        return MessageAnswer::ok;
    });
    focus.bars = &bars;
    EXPECT_TRUE(doc.OnOpenDocument(path));
    view = std::make_unique<CSondrelView>(doc, host, focus);
    view->resize(width, height);
    view->show();
    view->OnInitialUpdate();
    // The level curve, which the drawing tests' synthetic frames are made
    // for; the waveform's tests choose it.
    view->OnCommand(ID_VIEW_LEVEL_CURVE);
}

ViewHarness::~ViewHarness()
{
    // Playback stops while the view still exists; only then is the view destroyed, ahead of the
    // document, host and focus it was built on.
    doc.StopPlayback();
    view.reset();
}

QImage ViewHarness::grab()
{
    return view->grab().toImage();
}

void send_mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers)
{
    // button is the one that changed and buttons those held after the event, so a release passes
    // Qt::NoButton for the latter.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void ViewHarness::press(int x, int y, Qt::MouseButton button)
{
    send_mouse(view.get(), QEvent::MouseButtonPress, {x, y}, button, button);
}

void ViewHarness::move(int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    send_mouse(view.get(), QEvent::MouseMove, {x, y}, Qt::NoButton, buttons, modifiers);
}

void ViewHarness::release(int x, int y, Qt::MouseButton button)
{
    send_mouse(view.get(), QEvent::MouseButtonRelease, {x, y}, button, Qt::NoButton);
}

void ViewHarness::click(int x, int y, Qt::MouseButton button)
{
    press(x, y, button);
    release(x, y, button);
}

bool spin_until(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() called outside a running event loop leaves deferred deletions pending,
        // so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace sondrel::test
