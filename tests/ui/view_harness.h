#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <functional>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "document/clipboard.h"
#include "document/sondrel_doc.h"
#include "support/test_files.h"
#include "ui/info_bars.h"
#include "ui/qt_document_host.h"
#include "ui/sondrel_view.h"

namespace sondrel::test {

// A stream of synthetic frames, one per level (every global_gain set to it).
std::vector<std::uint8_t> stream_of_levels(const std::vector<unsigned>& levels);

// What the views wrote to the bars, last value per field.
struct RecordingBars : InfoBars {
    void SetAudioInfo(int m, int b, int r, int v, int l) override
    {
        mode = m, bitrate = b, rate = r, version = v, layer = l;
        ++audio_writes;
    }
    void SetTotalLength(std::int64_t playing_ms, std::int64_t end_ms) override
    {
        total = playing_ms;
        end = end_ms;
    }
    void SetPosition(std::int64_t ms) override
    {
        position = ms;
        ++position_writes;
    }
    void SetSelection(std::int64_t b, std::int64_t l) override { sel_begin = b, sel_length = l; }
    int mode = -2, bitrate = -2, rate = -2, version = -2, layer = -2;
    std::int64_t total = -2, end = -2, position = -2, sel_begin = -2, sel_length = -2;
    int audio_writes = 0, position_writes = 0;
};

// One document in one view of 600 x 400 waveform pixels (client 650 x 415),
// initialised as the document window does it.
struct ViewHarness {
    explicit ViewHarness(const std::vector<std::uint8_t>& bytes, int width = 650, int height = 415);
    explicit ViewHarness(const std::string& path, int width = 650, int height = 415);
    ~ViewHarness();

    QImage grab();
    QColor pixel(int x, int y) { return grab().pixelColor(x, y); }
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton);
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton);
    void move(int x, int y, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    void release(int x, int y, Qt::MouseButton button = Qt::LeftButton);

    std::unique_ptr<TempFile> file;
    RecordingBars bars;
    ViewFocus focus;
    QtDocumentHost host;
    InProcessClipboard clipboard;
    CSondrelDoc doc{host, clipboard};
    std::unique_ptr<CSondrelView> view;
    std::vector<std::string> messages;

private:
    void open(const std::string& path, int width, int height);
};

// Sends a mouse event straight to a widget, with the buttons held.
void send_mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = {});

// Runs the event loop until done() or the time is up.
bool spin_until(const std::function<bool()>& done, int timeout_ms = 20000);

}  // namespace sondrel::test
