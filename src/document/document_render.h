#pragma once

#include <cstdint>
#include <functional>

#include "document/frame_ref.h"
#include "stream/frame_renderer.h"
#include "stream/result.h"

namespace sondrel {

class CSondrelDoc;

enum class RenderEnd {
    finished,   // every frame went through, and the renderer let its last out
    cancelled,  // go_on said stop
    stopped,    // the renderer's emit said stop
};

// Puts frames first..last of the document through renderer, each at the
// level a save writes it with. go_on(done) is asked every few hundred
// frames with the frames rendered so far. Fails, saying why, when a source
// no longer holds its frames.
Result<RenderEnd> render_document_range(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                        FrameRenderer& renderer, const std::function<bool(std::uint32_t)>& go_on);

// So for runs of a frame list (runs_within gives them), numbered by their
// list indexes; go_on counts from the first run's first frame. With
// preroll_at_start, a run that starts the list comes after the frames a save
// writes before it (see with_preroll), numbered -1.
Result<RenderEnd> render_runs(const std::vector<Segment>& runs, FrameRenderer& renderer,
                              const std::function<bool(std::uint32_t)>& go_on, bool preroll_at_start = false);

// The level a document frame is rendered with, by document index.
FrameRenderer::TargetLevel document_levels(const CSondrelDoc& doc);
// So for the frames of a list, by list index.
FrameRenderer::TargetLevel list_levels(const FrameList& frames);

}  // namespace sondrel
