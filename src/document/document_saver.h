#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/frame_ref.h"
#include "document/job_progress.h"
#include "formats/byte_sink.h"
#include "formats/stream_writer.h"

namespace sondrel {

class FrameSource;

// What a save or a part writes: runs of a document's frames (their target
// levels read from the list, document frame first_frame on), and the
// chapters and part tags of the written tag.
struct FramesToWrite {
    const FrameList* frames = nullptr;
    std::vector<Segment> runs;
    std::uint32_t first_frame = 0;
    std::vector<ChapterMark> chapters;
    PartTags part;
};

struct WrittenFrames {
    bool ok = false;
    bool cancelled = false;  // the job was cancelled
    std::string error;       // for the user: the source's fault, or the output's
    // For each carrier the written file holds: the document frame it stands before.
    std::vector<std::uint32_t> carriers_before;
};

// Whether write_document_frames finishes the sink (the target replaced)
// or leaves that to its caller (parts written side by side, finished in order).
enum class SinkEnd { finish, leave_open };

// Writes the frames through the stream writer into sink and finishes it
// (the target is replaced only then); saved, when given, receives the
// written file's frame table. Progress and Cancel go through job. target
// names the output in messages.
WrittenFrames write_document_frames(const FramesToWrite& what, ByteSink& sink, const std::string& target,
                                  FrameSource* saved, JobProgress& job, SinkEnd end = SinkEnd::finish);
// Why a sink could not be finished, for the user.
std::string sink_failure(const ByteSink& sink, const std::string& target);

}  // namespace sondrel
