#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sondrel {

class File;

inline constexpr std::size_t kSyncRecordBytes = 20;
inline constexpr std::size_t kMpegWaveFormatBytes = 40;
// The WAVE format tags of MPEG audio: MPEG (Layer I/II) and MPEG Layer 3;
// the first two bytes of the format block.
inline constexpr std::uint16_t kWaveFormatMpeg = 0x0050;
inline constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x0055;

// Reader of L3-RIFF files: a RIFF chunk of form "WAVE" or "MPEG" whose
// sub-chunks are walked forward from a current position. Sizes read from the
// file are clipped to the file's real length: they never drive an allocation
// or a read past the end.
class RiffFile {
public:
    RiffFile();
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    // Opens path and descends into its RIFF chunk of the given form. When a
    // format buffer is given and a "fmt " chunk exists, min(size, chunk size)
    // bytes of it are read and the walk goes on after it; a missing "fmt "
    // leaves the walk at the start of the RIFF chunk.
    bool Open(const std::string& path, const char (&form)[5], std::uint8_t* format, std::size_t format_size);

    // Descends into the next "sync" chunk; the number of whole 20-byte
    // records that lie in the file, 0 when there is none.
    std::uint32_t FindSync();

    // Where the "data" chunk's bytes lie, searched from the start of the RIFF
    // chunk without moving the walk; false when there is none.
    bool FindDataChunk(std::uint64_t& begin, std::uint64_t& end);

    // The next 20 bytes of the current chunk; false unless all were read.
    bool ReadSyncEntry(std::uint8_t (&record)[kSyncRecordBytes]);

    // Leaves the current chunk and reads the next "mark" chunk, which must
    // lie whole in the file; at most max_bytes of it are kept. Empty when
    // there is none or it is cut short.
    std::vector<std::uint8_t> ReadMarks(std::size_t max_bytes);

    void Close();

private:
    struct Chunk {
        std::uint64_t data = 0;      // first data byte
        std::uint64_t declared = 0;  // size field
        std::uint64_t end = 0;       // end of the data, clipped to the file
    };

    bool find_chunk(const char (&id)[5], Chunk& chunk);
    bool read(std::uint64_t offset, void* out, std::size_t count);

    std::shared_ptr<File> file_;
    Chunk riff_;
    Chunk current_;
    bool in_chunk_ = false;
    std::uint64_t walk_ = 0;  // where the next chunk search starts
    std::uint64_t read_pos_ = 0;

    // Sequential reads of the stored table go through one block.
    std::vector<std::uint8_t> block_;
    std::uint64_t block_offset_ = 0;
};

// The layer and version codes that a format block's fwHeadLayer and
// fwHeadFlags give.
struct RiffFormatCodes {
    std::uint16_t layer;
    std::uint16_t version;
};
RiffFormatCodes riff_format_codes(const std::uint8_t (&format)[kMpegWaveFormatBytes]);
// A format block holding the defaults used when the file has none.
std::array<std::uint8_t, kMpegWaveFormatBytes> default_mpeg_wave_format();

}  // namespace sondrel
