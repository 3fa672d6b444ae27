/*
 * Opens files as scanned documents, turns range texts into inclusive frame intervals, and measures
 * and saves documents for the commands. A text passes from frames_of through parse_range to
 * resolve_range, and a finished document goes through save_and_tell, which saves by way of
 * save_or_say_why. Errors, warnings and progress go to standard error, while the account of what
 * was written goes to standard output.
 */
#include "cli/source_loader.h"

#include "document/save_notes.h"

#include <unistd.h>

#include <iostream>
#include <optional>

#include "cli/range_spec.h"
#include "document/display_text.h"
#include "document/loudness_scan.h"

namespace sondrel::cli {

Result<std::unique_ptr<CSondrelDoc>> Session::open(const std::string& path)
{
    // The two maximum values stand for "no limit", so LimitScan is not called and the scan covers
    // the whole file.
    return open_first_part(path, UINT64_MAX, UINT32_MAX);
}

Result<std::unique_ptr<CSondrelDoc>> Session::open_first_part(const std::string& path, std::uint64_t ms,
                                                              std::uint32_t frames)
{
    using Opened = Result<std::unique_ptr<CSondrelDoc>>;
    auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
    if (!doc->OnOpenDocument(path))
        return Opened::failure(doc->OpenError());
    // The limit has to be set between opening and RunScan, which does the reading it cuts short.
    // One limit is enough: the other is then passed on at its maximum.
    if (ms != UINT64_MAX || frames != UINT32_MAX)
        doc->LimitScan(ms, frames);
    doc->RunScan();
    if (!doc->ScanError().empty())
        return Opened::failure(doc->ScanError());
    // Not a failure: the document is complete from the scan and is still returned.
    if (!doc->StoredTableProblem().empty())
        std::cerr << "sondrel-cli: warning: '" << path << "': stored frame table ignored ("
                  << doc->StoredTableProblem() << "); the audio data was scanned instead\n";
    return {std::move(doc)};
}

int report_open_failure(const std::string& path, const std::string& why)
{
    std::cerr << "sondrel-cli: cannot open '" << path << "'";
    if (!why.empty())
        std::cerr << ": " << why;
    std::cerr << "\n";
    return 1;
}

// Expects range.first <= range.last. On false, first and last are left as they were.
bool resolve_range(const CSondrelDoc& doc, const RangeSpec& range, std::uint32_t& first, std::uint32_t& last)
{
    const std::uint32_t n = doc.GetFrameCount();
    if (n == 0)
        return false;
    if (!range.by_time) {
        // A start past the end is refused, but an end past it is cut back: of 100 frames, 90-200
        // gives 90..99 and 100-200 gives nothing. The minimum is taken in 64 bits, so a huge last
        // is clamped before the cast could truncate it.
        if (range.first >= n)
            return false;
        first = static_cast<std::uint32_t>(range.first);
        last = static_cast<std::uint32_t>(std::min<std::uint64_t>(range.last, n - 1));
        return true;
    }
    const auto span = doc.FramesStartingIn(range.first, range.last);
    if (!span)
        return false;
    first = span->first;
    last = span->last;
    return true;
}

// The frames a RANGE names, the whole document for an empty one; false,
// having said why, when it names none.
bool frames_of(const CSondrelDoc& doc, const std::string& text, std::uint32_t& first, std::uint32_t& last)
{
    if (text.empty()) {
        first = 0;
        // With no frames this wraps to the largest 32-bit value, so the outputs mean something
        // only when true is returned.
        last = doc.GetFrameCount() - 1;
        return doc.GetFrameCount() > 0;
    }
    std::string why;
    const auto range = parse_range(text, &why);
    if (!range) {
        std::cerr << "sondrel-cli: '" << text << "': " << why << "\n";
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
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // Both ends count, so a single frame gives 1. The caller must pass first <= last, which also
    // keeps the division below from meeting a zero.
    const std::uint32_t total = last - first + 1;
    auto measured = measure_loudness(doc, first, last, [&](std::uint32_t done) {
        // Printing once in 8192 frames keeps the terminal from slowing the work. 100ull makes the
        // product 64 bits wide; in 32 bits it would overflow from about 43 million frames. For
        // example, 16384 of 40000 frames shows 40 %.
        if (terminal && done % 8192 == 0)
            std::cerr << "\rmeasuring: " << done * 100ull / total << " %" << std::flush;
        return true;
    });
    // Blanks out the progress text, at most 16 characters long, whether or not the measuring
    // succeeded.
    if (terminal)
        std::cerr << "\r" << std::string(24, ' ') << "\r" << std::flush;
    return measured;
}

int save_or_say_why(CSondrelDoc& doc, const std::string& out)
{
    if (!doc.OnSaveDocument(out)) {
        std::cerr << "sondrel-cli: " << doc.SaveError() << "\n";
        return 1;
    }
    return 0;
}

namespace {

// Whether --fit-seams would have spared the carrier before document frame
// at: the join there can move so.
bool could_fit(const std::vector<Segment>& runs, std::uint32_t at)
{
    // Starts at 1 because the first run has no join before it. With runs starting at 0, 500 and
    // 900, at = 900 stops at k = 2 and also passes run 0 as the earlier one; at = 600 starts no
    // run and gives false.
    for (std::size_t k = 1; k < runs.size(); ++k) {
        const Segment& before = runs[k - 1];
        const Segment& after = runs[k];
        if (after.firstDocIndex != at)
            continue;
        // Filled by fitting_move but not used here: only whether a move exists matters.
        SeamMove move;
        std::optional<SourceRange> earlier;
        if (k >= 2)
            earlier = source_range(runs[k - 2]);
        return fitting_move(source_range(before), source_range(after), move, earlier ? &*earlier : nullptr);
    }
    return false;
}

}  // namespace

int save_and_tell(CSondrelDoc& result, const std::string& out, const JoinFitting& fitting)
{
    if (result.GetFrameCount() == 0) {
        std::cerr << "sondrel-cli: nothing to write\n";
        return 1;
    }
    // Worded before the save, from the frame positions the document has now, but printed only once
    // the save has succeeded.
    std::vector<std::string> moved;
    for (const CSondrelDoc::MovedJoin& join : fitting.moved)
        moved.push_back(moved_join_text(join.move, result.GetTimeAt(join.at)));
    // What the joins were, to say where --fit-seams would have helped (the
    // sources held, as the save lets go of them).
    const std::vector<Segment> runs = result.segments();
    // Not read again, yet needed: these shared pointers keep the sources alive until could_fit has
    // looked at runs.
    const std::vector<std::shared_ptr<FrameSource>> held = result.frames().sources();
    if (const int status = save_or_say_why(result, out); status != 0)
        return status;
    // Asked again after the save, so that the figures are those of the saved document. The time at
    // index frames, one past the last frame, is the total length.
    const std::uint32_t frames = result.GetFrameCount();
    const std::uint32_t ms = result.GetTimeAt(frames);
    std::cout << "wrote " << out << ": " << frames << " frames, " << format_time_ms(ms) << " (" << ms << " ms)\n";
    for (const std::string& line : moved)
        std::cout << line << "\n";
    // A frame the save had to add is heard (a short hole): each is said,
    // where it lies in the written file.
    const std::vector<std::string> added = added_frame_notes(result);
    // Read with the same index as added, so the two lists must stay in step: carriers[k] is the
    // frame that added[k] tells about.
    const std::vector<std::uint32_t>& carriers = result.LastSavedFrames().carriers_before;
    for (std::size_t k = 0; k < added.size(); ++k) {
        std::cout << added[k];
        if (!fitting.on && could_fit(runs, carriers[k]))
            std::cout << "; --fit-seams moves the cut by one frame instead";
        std::cout << "\n";
    }
    return 0;
}

}  // namespace sondrel::cli
