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
    using Outcome = Result<RenderEnd>;
    for (const Segment& s : doc.SegmentsOf(first, last)) {
        const std::string lost = "'" + s.source->get_path() + "' no longer holds its frames";
        if (!renderer.begin(source_range(*s.source, s.firstFrame, s.lastFrame), s.firstDocIndex))
            return Outcome::failure(lost);
        for (std::uint32_t k = 0; k < s.count; ++k) {
            const FrameRenderer::Step step = renderer.step();
            if (step == FrameRenderer::Step::stopped)
                return Outcome(RenderEnd::stopped);
            if (step != FrameRenderer::Step::frame)
                return Outcome::failure(lost);
            const std::uint32_t done = s.firstDocIndex + k + 1 - first;
            if (done % kFramesPerQuestion == 0 && go_on && !go_on(done))
                return Outcome(RenderEnd::cancelled);
        }
    }
    return Outcome(renderer.finish() ? RenderEnd::finished : RenderEnd::stopped);
}

FrameRenderer::TargetLevel document_levels(const CSondrelDoc& doc)
{
    return [&doc](std::uint32_t frame) { return doc.frame(frame).target_level(); };
}

}  // namespace sondrel
