#include "cli/source_loader.h"

#include <iostream>

#include "stream/frame_source.h"

namespace sondrel::cli {

LoadedSource::~LoadedSource()
{
    // Ours: the frames' references, as a document would hold them, and the
    // one taken in load(). The scanner lets go of its own after this.
    if (source_)
        source_->release_references(source_->frame_count() + 1);
}

bool LoadedSource::load(const std::string& path)
{
    if (!scanner_.open(path, markers_))
        return false;
    source_ = scanner_.source();
    source_->add_references(1);
    scanner_.scan();
    return true;
}

int report_open_failure(const std::string& path, const std::string& why)
{
    std::cerr << "sondrel-cli: cannot open '" << path << "'";
    if (!why.empty())
        std::cerr << ": " << why;
    std::cerr << "\n";
    return 1;
}

}  // namespace sondrel::cli
