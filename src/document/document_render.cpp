/*
 * Drives a frame renderer over runs of frames, one step for each frame, and reports whether it
 * finished, was stopped by the renderer, was cancelled by go_on or failed because a source lost
 * its frames. A document range is first split into runs and then takes the same path. The level
 * functions supply the renderer with each frame's target level.
 */
#include "document/document_render.h"

#include <string>

#include "document/sondrel_doc.h"

namespace sondrel {

namespace {

constexpr std::uint32_t kFramesPerQuestion = 256;

}  // namespace

Result<RenderEnd> render_document_range(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                        FrameRenderer& renderer, const std::function<bool(std::uint32_t)>& go_on)
{
    return render_runs(doc.SegmentsOf(first, last), renderer, go_on);
}

Result<RenderEnd> render_runs(const std::vector<Segment>& runs, FrameRenderer& renderer,
                              const std::function<bool(std::uint32_t)>& go_on, bool preroll_at_start)
{
    using Outcome = Result<RenderEnd>;
    const std::uint32_t first = runs.empty() ? 0 : runs.front().firstDocIndex;
    for (const Segment& s : runs) {
        const std::string lost = "'" + s.source->get_path() + "' no longer holds its frames";
        SourceRange range = source_range(s);
        // Only a run that starts at document frame 0 gets these extra frames.
        if (preroll_at_start && s.firstDocIndex == 0)
            range = with_preroll(range);
        if (!renderer.begin(range, s.firstDocIndex))
            return Outcome::failure(lost);
        // Preroll frames go through the renderer like others but are not counted in done, and
        // go_on is not asked during them.
        for (std::uint32_t k = 0; k < range.preroll; ++k)
            if (const FrameRenderer::Step step = renderer.step(); step != FrameRenderer::Step::frame)
                return step == FrameRenderer::Step::stopped ? Outcome(RenderEnd::stopped) : Outcome::failure(lost);
        for (std::uint32_t k = 0; k < s.count; ++k) {
            const FrameRenderer::Step step = renderer.step();
            if (step == FrameRenderer::Step::stopped)
                return Outcome(RenderEnd::stopped);
            if (step != FrameRenderer::Step::frame)
                return Outcome::failure(lost);
            // Counted from the start of the first run, across all runs: when that starts at frame
            // 100, frame 355 makes 256 done and brings the first question.
            const std::uint32_t done = s.firstDocIndex + k + 1 - first;
            if (done % kFramesPerQuestion == 0 && go_on && !go_on(done))
                return Outcome(RenderEnd::cancelled);
        }
    }
    // Even after the last frame the renderer can still stop while finishing, so the end depends on
    // its answer.
    return Outcome(renderer.finish() ? RenderEnd::finished : RenderEnd::stopped);
}

FrameRenderer::TargetLevel document_levels(const CSondrelDoc& doc)
{
    return list_levels(doc.frames());
}

FrameRenderer::TargetLevel list_levels(const FrameList& frames)
{
    // Holds a reference to the list, which must outlive the returned function; levels are looked
    // up when asked for, not copied beforehand.
    return [&frames](std::uint32_t frame) { return frames.get(frame).target_level(); };
}

}  // namespace sondrel
