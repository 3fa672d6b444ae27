/*
 * Changes gain, measures loudness and moves a file towards a target loudness, each on a frame
 * range of one opened document. Every run function opens the file through a Session, turns the
 * range text into inclusive frame indexes with frames_of, does its work and returns the exit
 * status. Normalizing joins the other two jobs: it measures the range, plans a number of gain
 * steps from the result and applies them to the same frames. Edits stay in the document until save
 * is called, so an earlier return writes no output.
 */
#include <cmath>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "cli/commands.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/loudness_scan.h"
#include "stream/gain_step.h"

namespace sondrel::cli {
namespace {

constexpr int kUsageError = 2;

// The frames a RANGE names, the whole document for an empty one; false,
// having said why, when it names none.
bool frames_of(const CSondrelDoc& doc, const std::string& text, std::uint32_t& first, std::uint32_t& last)
{
    if (text.empty()) {
        first = 0;
        // With no frames the subtraction wraps to the largest value, so last may be used only
        // after a true return.
        last = doc.GetFrameCount() - 1;
        return doc.GetFrameCount() > 0;
    }
    const auto range = parse_range(text);
    if (!range) {
        std::cerr << "sondrel-cli: not a range: '" << text << "'\n";
        return false;
    }
    if (!resolve_range(doc, *range, first, last)) {
        std::cerr << "sondrel-cli: the range " << text << " holds no frames\n";
        return false;
    }
    return true;
}

// Measures frames first..last, the frames counting up on a terminal.
Result<std::optional<Loudness>> measure(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last)
{
    // Progress is shown only when standard error is a terminal, so a redirected log gets no
    // carriage returns or half lines.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const std::uint32_t total = last - first + 1;
    auto measured = measure_loudness(doc, first, last, [&](std::uint32_t done) {
        // The ull makes the product 64 bits wide; in 32 bits, done * 100 would overflow from about
        // 43 million frames. At 8192 of 32768 frames this shows 25 %.
        if (terminal && done % 8192 == 0)
            std::cerr << "\rmeasuring: " << done * 100ull / total << " %" << std::flush;
        return true;
    });
    // Blanks the progress line: the 24 spaces cover its longest form, "measuring: 100 %", which
    // has 16 characters.
    if (terminal)
        std::cerr << "\r" << std::string(24, ' ') << "\r" << std::flush;
    return measured;
}

int save(CSondrelDoc& doc, const std::string& out)
{
    if (!doc.OnSaveDocument(out)) {
        std::cerr << "sondrel-cli: " << doc.SaveError() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int run_gain(const GainOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    const int floor_steps = gain_steps_of_db(options.floor_db);
    // A floor less than half a step below 0 dB rounds to 0 steps, which would be no fade at all.
    if (floor_steps >= 0) {
        std::cerr << "sondrel-cli: a fade's floor must be " << format_gain_db(-kGainStepDb / 2)
                  << " or lower (half a step of global_gain below 0 dB)\n";
        return kUsageError;
    }
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (options.db) {
        if (!frames_of(*doc, options.range, first, last))
            return kUsageError;
        const int steps = gain_steps_of_db(*options.db);
        // Counted on the present gains, hence before ChangeGain. Clipped frames do not stop the
        // edit; they are only reported.
        if (const std::uint32_t clipped = doc->FramesClippedBy(first, last, steps); clipped > 0)
            std::cerr << "sondrel-cli: warning: " << clipped << " frames reach the largest global_gain ("
                      << kLargestGlobalGain << ") and get less than the whole raise\n";
        doc->ChangeGain(first, last, steps);
        std::cout << "gain: " << steps << " steps (" << format_gain_db(db_of_gain_steps(steps)) << ") on "
                  << last - first + 1 << " frames\n";
    }
    const std::pair<const std::string*, CSondrelDoc::Fade> fades[] = {{&options.fade_in, CSondrelDoc::Fade::in},
                                                                      {&options.fade_out, CSondrelDoc::Fade::out}};
    // The fades work on frames that the change above may already have altered. A failure here
    // returns before save, so no half-done edit is written.
    for (const auto& [range, fade] : fades) {
        if (range->empty())
            continue;
        if (!frames_of(*doc, *range, first, last))
            return kUsageError;
        if (!doc->ApplyFade(first, last, fade, floor_steps)) {
            std::cerr << "sondrel-cli: a fade needs at least two frames: " << *range << "\n";
            return kUsageError;
        }
        std::cout << (fade == CSondrelDoc::Fade::in ? "fade in" : "fade out") << ": " << last - first + 1
                  << " frames, " << (fade == CSondrelDoc::Fade::in ? "from " : "to ")
                  << format_gain_db(db_of_gain_steps(floor_steps)) << "\n";
    }
    const int saved = save(*doc, options.out);
    if (saved == 0)
        std::cout << "wrote " << options.out << "\n";
    return saved;
}

int run_loudness(const std::string& path, const std::string& range)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!frames_of(*doc, range, first, last))
        return kUsageError;
    auto measured = measure(*doc, first, last);
    if (!measured || !measured.value()) {
        std::cerr << "sondrel-cli: '" << path << "': " << measured.error() << "\n";
        return 1;
    }
    const Loudness& l = *measured.value();
    std::printf("integrated_lufs: %.2f\nrange_lu: %.2f\ntrue_peak_dbtp: %.2f\n", l.integrated_lufs, l.range_lu,
                l.true_peak_dbtp);
    // The status is 1 when the buffered figures cannot be written out.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_normalize(const NormalizeOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!frames_of(*doc, options.range, first, last))
        return kUsageError;
    auto measured = measure(*doc, first, last);
    if (!measured || !measured.value()) {
        std::cerr << "sondrel-cli: '" << options.path << "': " << measured.error() << "\n";
        return 1;
    }
    // The plan is made from the measured loudness, the target and the peak limit, and is empty
    // when there is no loudness to move.
    const auto plan = plan_normalize(*measured.value(), options.lufs, options.peak);
    if (!plan) {
        std::cerr << "sondrel-cli: '" << options.path << "' is silent: there is no loudness to move\n";
        return 1;
    }
    // Only the measured frames are changed, so with a range the rest of the file keeps its level.
    doc->ChangeGain(first, last, plan->steps);
    if (const int saved = save(*doc, options.out); saved != 0)
        return saved;
    std::cout << "wrote " << options.out << ": " << describe_normalize(*plan) << "\n";
    // Falling short of the target because of the peak limit is told to the user but still counts
    // as success.
    if (plan->held_by_peak)
        std::cout << "not at the target: " << describe_held_back(*plan) << "\n";
    return 0;
}

}  // namespace sondrel::cli
