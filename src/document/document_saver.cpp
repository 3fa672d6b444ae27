/*
 * Streams the runs of a frame list into a sink by answering the questions of a StreamWriter: which
 * run comes next, what level a frame gets and whether to go on. write_document_frames sets the
 * chapters and part tags before it starts the writer, since they belong to the tag being written.
 * Afterwards it turns the writer's state into a result, looking at success first, then at a
 * cancel, then at the cause of a failure.
 */
#include "document/document_saver.h"

#include "stream/frame_source.h"
#include "stream/gain_step.h"

namespace sondrel {

namespace {

// Writes runs of a document's frames, one after another.
class Writer : public StreamWriter {
public:
    Writer(const FramesToWrite& what, JobProgress& job) : what_(what), job_(job) {}

    // The runs into out (see WriteAll).
    bool Write(ByteSink& out, FrameSource* target)
    {
        // The first run is fetched here and handed over, so without runs WriteAll is not reached
        // and the call gives false.
        WriteSegment first;
        return NextSegment(first) && WriteAll(out, first, target);
    }

protected:
    bool NextSegment(WriteSegment& next) override
    {
        if (save_cursor_ >= what_.runs.size())
            return false;
        const Segment& s = what_.runs[save_cursor_++];
        next = source_range(s);
        return true;
    }
    std::int32_t GetTargetLevel(std::uint32_t n) override
    {
        // With first_frame 100, n = 5 is document frame 105; an index past the end of the list
        // keeps its level.
        const std::uint32_t frame = what_.first_frame + n;
        job_.set_position(frame);
        return frame < what_.frames->count() ? what_.frames->get(frame).target_level() : kKeepLevel;
    }
    bool KeepGoing() override { return !job_.cancelled(); }

private:
    const FramesToWrite& what_;
    JobProgress& job_;
    std::size_t save_cursor_ = 0;
};

}  // namespace

std::string sink_failure(const ByteSink& sink, const std::string& target)
{
    const std::string why = sink.error().empty() ? std::string("the write failed") : sink.error();
    return "cannot write '" + target + "': " + why;
}

WrittenFrames write_document_frames(const FramesToWrite& what, ByteSink& sink, const std::string& target,
                                  FrameSource* saved, JobProgress& job, SinkEnd end)
{
    Writer writer(what, job);
    writer.set_chapters(what.chapters);
    writer.set_part_tags(what.part);
    WrittenFrames result;
    const bool written = writer.Write(sink, saved);
    result.carriers_before = writer.carriers_before();
    if (saved)
        saved->set_lead_frames(writer.lead_frames());
    // The sink is finished only after a complete write, so a failed or cancelled one does not get
    // that far.
    if (written && (end == SinkEnd::leave_open || sink.finish())) {
        result.ok = true;
        return result;
    }
    if (job.cancelled()) {
        result.cancelled = true;
        result.error = "cancelled";
        return result;
    }
    // A source at fault is named as such; otherwise the output says why.
    result.error = !writer.fault().empty() ? writer.fault() : sink_failure(sink, target);
    return result;
}

}  // namespace sondrel
