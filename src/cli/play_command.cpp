/*
 * Plays a file, a range of it or what lies outside a range, on a sound device or into a WAV file.
 * run_play parses the range, opens and scans the document, and picks a real or a virtual output
 * for it. Playback reports back through PlayHost, whose WaitForEnd holds the command until the end
 * is announced. For a WAV, the size and rates are checked before the file is created, and the
 * document is destroyed before the file is finished.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "audio/virtual_output.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/ini_settings.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "device/portaudio_output.h"
#include "document/display_text.h"
#include "document/settings.h"
#include "formats/wav_writer.h"
#include "stream/file.h"

namespace sondrel::cli {

namespace {

struct PlayOptions {
    std::string path;
    std::string range;       // RANGE as for cut; empty: the whole file
    std::string unselected;  // RANGE: play what lies outside it
    unsigned loops = 1;      // times the range plays
    std::string wav;         // render into this WAV file through the virtual device
    int device = -1;         // device to try first; -1: the stored choice
};

}  // namespace

namespace {


// The view's side for the command line: the play cursor and the end.
class PlayHost : public DocumentHost {
public:

    // What the document says while it opens the command says itself; from
    // the playback on (device errors) messages go to standard error.
    MessageAnswer ShowMessage(const std::string& text, MessageButtons) override
    {
        if (echo_)
            std::cerr << text << "\n";
        return MessageAnswer::ok;
    }
    void EchoMessages() { echo_ = true; }
    void PlaybackEnded() override
    {
        // ended_ is set under the mutex that WaitForEnd holds while testing it, so an end that
        // comes before the wait begins is still seen. It is not set back, so a host serves one
        // playback.
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    void SetPlayCursor(std::uint32_t frame) override
    {
        cursor_ = frame;
        played_ = true;
    }
    void AdvancePlayCursor() override
    {
        ++cursor_;
        played_ = true;
    }
    // Tells a playback that moved the cursor at least once from one that ended without playing;
    // run_play makes its exit code from this.
    bool played_anything() const { return played_; }
    std::uint32_t cursor() const { return cursor_; }
    // Waits for the end, showing the frame playing meanwhile when asked.
    void WaitForEnd(bool show_position)
    {
        std::unique_lock lock(mutex_);
        // wait_for returns false after 250 ms without an end, so the position is refreshed about
        // four times a second. The carriage return rewrites the same line, and the spaces behind
        // the number cover leftover digits of a longer one.
        while (!changed_.wait_for(lock, std::chrono::milliseconds(250), [this] { return ended_; }))
            if (show_position)
                std::cerr << "\rframe " << cursor_ << "   " << std::flush;
        if (show_position)
            std::cerr << "\n";
    }

private:
    // Atomic because the cursor may be moved by playback while WaitForEnd prints it; the mutex is
    // not taken for it.
    std::atomic<std::uint32_t> cursor_{0};
    std::atomic<bool> played_{false};
    std::atomic<bool> echo_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
};

// What a WAV of the playback would hold: the sampling rates of the frames
// heard, and the bytes of their 16-bit stereo samples.
struct WavExtent {
    std::set<std::uint32_t> rates;
    std::uint64_t bytes = 0;
};

// Counts frames from the frame table without decoding. A hundred frames at 44100 Hz make 100 *
// 1152 * 4 = 460800 bytes, and three turns make 1382400. The factor 4 is two channels of two bytes
// each.
WavExtent wav_extent(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last, bool unselected, unsigned turns)
{
    WavExtent extent;
    auto add = [&](std::uint32_t from, std::uint32_t to) {
        // Both ends are included, so a range with first equal to last counts one frame.
        for (std::uint32_t i = from; i <= to; ++i) {
            const std::uint32_t rate = doc.GetFrameSampleRate(i);
            extent.rates.insert(rate);
            // 1152 samples per frame at the MPEG-1 rates, 576 below them.
            extent.bytes += (rate >= 32000 ? 1152u : 576u) * 4u;
        }
    };
    // The edge frames first and last are counted along with those outside them: for 10 to 20 in a
    // file of 100 frames, 0 to 10 and 20 to 99.
    if (unselected) {
        add(0, first);
        add(last, doc.GetFrameCount() - 1);
    } else {
        add(first, last);
    }
    extent.bytes *= turns;
    return extent;
}

}  // namespace

namespace {

int run_play(const PlayOptions& options)
{
    std::optional<RangeSpec> range;
    // One range text serves both options, since the command does not allow them together; which
    // one was given decides later between PlayRange and PlayUnselected.
    const std::string& range_text = options.unselected.empty() ? options.range : options.unselected;
    if (!range_text.empty()) {
        std::string why;
        // Only the form can be checked here. Whether the range holds any frames has to wait until
        // the document is open.
        range = parse_range(range_text, &why);
        if (!range) {
            std::cerr << "sondrel-cli: '" << range_text << "': " << why << "\n";
            return kUsageError;
        }
    }
    // The document plays through a host of the command line's own.
    PlayHost host;
    // The document is given the host and the clipboard, so both are created before it and
    // destroyed after it.
    InProcessClipboard clipboard;
    auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
    if (!doc->OnOpenDocument(options.path))
        return report_open_failure(options.path, doc->OpenError());
    doc->RunScan();
    if (!doc->ScanError().empty())
        return report_open_failure(options.path, doc->ScanError());
    if (!doc->StoredTableProblem().empty())
        std::cerr << "sondrel-cli: warning: '" << options.path << "': stored frame table ignored ("
                  << doc->StoredTableProblem() << "); the audio data was scanned instead\n";
    // From here on the document's own messages are shown, as nothing in this function repeats
    // them.
    host.EchoMessages();
    doc->SetPlayTurns(std::max(1u, options.loops));
    // This must come before the last frame is worked out: with no frames, 0 - 1 would wrap to
    // 4294967295.
    if (doc->GetFrameCount() == 0) {
        std::cerr << "sondrel-cli: '" << options.path << "' holds no Layer III frames to play\n";
        return 1;
    }
    std::uint32_t first = 0;
    std::uint32_t last = doc->GetFrameCount() - 1;
    if (range && !resolve_range(*doc, *range, first, last)) {
        std::cerr << "sondrel-cli: range '" << range_text << "' holds no frame\n";
        return kUsageError;
    }

    const bool to_wav = !options.wav.empty();
    if (to_wav) {
        // A WAV file holds one rate, and at most 4 GiB of sound.
        const WavExtent extent = wav_extent(*doc, first, last, !options.unselected.empty(), std::max(1u, options.loops));
        // The set drops duplicates and sorts, so a mixed file is reported with each rate once,
        // lowest first.
        if (extent.rates.size() > 1) {
            std::string rates;
            for (std::uint32_t rate : extent.rates)
                rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
            std::cerr << "sondrel-cli: the frames to play mix sampling rates (" << rates
                      << " Hz); a WAV file holds one rate\n";
            return 1;
        }
        // Checked in advance, so a playback that is too long is refused before any file is
        // created.
        if (extent.bytes > WavWriter::kMaxDataBytes) {
            std::cerr << "sondrel-cli: the playback would make " << extent.bytes
                      << " bytes of sound, more than a WAV file holds (4 GiB)\n";
            return 1;
        }
    }
    VirtualOutput virtual_output({VirtualOutput::stereo_device("WAV file")});
    std::unique_ptr<WavWriter> wav;
    if (to_wav) {
        // Rendering into the file played would destroy it before it is read.
        if (doc->segments()[0].source->file()->is_same_file(options.wav)) {
            std::cerr << "sondrel-cli: '" << options.wav << "' is the file being played; choose another WAV file\n";
            return kUsageError;
        }
        Result<std::unique_ptr<WavWriter>> created = WavWriter::create(options.wav);
        if (!created) {
            std::cerr << "sondrel-cli: cannot write '" << options.wav << "': " << created.error() << "\n";
            return 1;
        }
        wav = created.take();
        // The recorder refers to the wav pointer itself, so the writer must stay in place for as
        // long as the virtual device may deliver samples.
        virtual_output.set_recorder(
            [&wav](const std::int16_t* samples, std::size_t count) { wav->write(samples, count); });
    }
    std::unique_ptr<PortAudioOutput> devices;
    IniFileSettings settings(IniFileSettings::default_path());
    // Goes into the settings before they are passed to AttachAudio. With -1 the stored choice is
    // left alone.
    if (options.device >= 0)
        settings.SetInt(kSettingsSection, kAudioDeviceEntry, options.device);
    // The sound system is started only for real playback, so rendering a WAV works on a machine
    // without one.
    if (!to_wav) {
        devices = std::make_unique<PortAudioOutput>();
        if (!devices->ok()) {
            std::cerr << "sondrel-cli: the sound system cannot be reached\n";
            return 1;
        }
    }
    // The cast gives both branches the common base type. devices is null when rendering, but then
    // that branch is not evaluated.
    WaveOutput& output = to_wav ? static_cast<WaveOutput&>(virtual_output) : *devices;
    doc->AttachAudio(output, settings);
    const bool started = options.unselected.empty() ? doc->PlayRange(first, last) : doc->PlayUnselected(first, last);
    if (!started) {
        std::cerr << "sondrel-cli: nothing can be played\n";
        return 1;
    }
    if (!to_wav) {
        host.WaitForEnd(true);
        return host.played_anything() ? 0 : 1;
    }
    // No position is shown while rendering.
    host.WaitForEnd(false);
    doc.reset();  // the device has played its last buffer into the file
    const auto opens = virtual_output.opens();
    if (opens.empty() || wav->samples_written() == 0) {
        std::cerr << "sondrel-cli: nothing was played\n";
        return 1;
    }
    // The rate comes from how the device was last opened, which is why the writer receives it only
    // at the finish.
    const unsigned rate = opens.back().rate;
    if (!wav->finish(rate)) {
        std::cerr << "sondrel-cli: cannot write '" << options.wav << "': " << wav->error() << "\n";
        return 1;
    }
    // The writer counts the samples of both channels: 882000 written are 441000 per channel, and
    // at 44100 Hz that is 441000 * 1000 / 44100 = 10000 ms.
    const std::uint64_t frames = wav->samples_written() / 2;
    std::cout << "wrote " << options.wav << ": " << frames << " samples at " << rate << " Hz, "
              << format_time_ms(static_cast<std::int64_t>(frames * 1000 / rate)) << "\n";
    return 0;
}

}  // namespace

Command play_command()
{
    return {"play", "Play a file, a range of it or what lies outside a range", [](Options& o) {
        auto options = std::make_shared<PlayOptions>();
        o.file(options->path, "File to play");
        auto* range = o.text("--range", options->range, "RANGE to play, as for cut");
        auto* unselected = o.text("--unselected", options->unselected, "RANGE to leave out: play before and behind it");
        // Needed because run_play would otherwise let the unselected range win without a word.
        o.excludes(range, unselected);
        o.whole("--loop", options->loops, 1u, std::numeric_limits<unsigned>::max(), "Times to play the range");
        o.text("--wav", options->wav, "Render the playback into this 16-bit stereo WAV file");
        o.whole("--device", options->device, 0, std::numeric_limits<int>::max(), "Output device to try first (see devices)");
        return std::function<int()>([options] { return run_play(*options); });
    }};
}

}  // namespace sondrel::cli
