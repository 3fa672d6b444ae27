/*
 * Fills a frame list from one file through a scanner that calls back for each frame it finds. Open
 * comes first, then limit if wanted, then the scan, which appends entries, reports its position to
 * the job and asks it about cancelling. The remaining calls pass on what the scanner knows.
 */
#include "document/document_loader.h"

#include "stream/frame_source.h"

namespace sondrel {

namespace {

// Progress is told once in so many frames scanned.
constexpr std::uint32_t kProgressEveryFrames = 4096;

}  // namespace

class DocumentLoader::Scanner : public StreamScanner {
public:
    // Must run before the scan: the callbacks use both pointers unchecked, and they are null until
    // then.
    void start(FrameList& frames, JobProgress& job)
    {
        frames_ = &frames;
        job_ = &job;
    }

protected:
    void frame_scanned(FrameSource* source, std::uint32_t, std::uint16_t level, std::uint64_t position_bits,
                       std::uint32_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint32_t) override
    {
        // The entry just added, whatever frame number the scan counted.
        frames_->append({source, source->frame_count() - 1, static_cast<std::int16_t>(level), 0});
        // Counted by list entries, so the first report comes with the 4096th; a shorter file
        // reports none from here.
        if (frames_->count() % kProgressEveryFrames == 0)
            job_->set_position(position_bits);
    }
    bool keep_going() override { return !job_->cancelled(); }

private:
    FrameList* frames_ = nullptr;
    JobProgress* job_ = nullptr;
};

DocumentLoader::DocumentLoader() : scanner_(std::make_unique<Scanner>()) {}

DocumentLoader::~DocumentLoader() = default;

bool DocumentLoader::open(const std::string& path, std::vector<MarkerRecord>& markers)
{
    return scanner_->open(path, markers);
}

void DocumentLoader::limit(std::uint64_t ms, std::uint32_t frames)
{
    scanner_->set_limit(ms, frames);
    limited_ = true;
}

bool DocumentLoader::opened() const
{
    return scanner_->source() != nullptr;
}

std::uint64_t DocumentLoader::file_bits() const
{
    return scanner_->file_bits();
}

void DocumentLoader::scan(FrameList& frames, JobProgress& job, const std::string& path)
{
    scanner_->start(frames, job);
    scanner_->scan();
    // A scan that found nothing leaves no first or last index to mark. With a single frame both
    // calls mark the same entry.
    if (!frames.is_empty()) {
        frames.set_boundary(0, true);
        frames.set_boundary(frames.last_index(), true);
        frames.get(0).source->set_path(path);
    }
}

void DocumentLoader::release_source()
{
    scanner_->release_source();
}

const std::string& DocumentLoader::open_error() const
{
    return scanner_->open_error();
}

const std::string& DocumentLoader::scan_error() const
{
    return scanner_->scan_error();
}

bool DocumentLoader::cancelled() const
{
    return scanner_->cancelled();
}

const std::string& DocumentLoader::stored_table_problem() const
{
    return scanner_->stored_table_problem();
}

Container DocumentLoader::container() const
{
    return scanner_->container();
}

bool DocumentLoader::uses_stored_table() const
{
    return scanner_->uses_stored_table();
}

}  // namespace sondrel
