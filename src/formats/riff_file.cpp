/*
 * Walks the chunks of a RIFF file forward and hands out their contents, with file reads going
 * through one bounds-checked, buffered function. Open sets the chunk's range and the starting
 * walk_. A search begins at walk_ and moves it only on a miss, so callers step past a found chunk
 * themselves. ReadSyncEntry needs a successful FindSync first; ReadMarks then ends that chunk and
 * searches on behind it.
 */
#include "stream/byte_order.h"
#include "formats/riff_file.h"

#include <algorithm>
#include <cstring>

#include "stream/file.h"

namespace sondrel {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
// MPEG1WAVEFORMAT fields the reader uses, and their defaults.
constexpr std::size_t kHeadLayerOffset = 18;
constexpr std::size_t kHeadFlagsOffset = 30;
constexpr std::uint16_t kAcmMpegLayer2 = 2;
constexpr std::uint16_t kAcmMpegLayer3 = 4;
constexpr std::uint16_t kAcmMpegIdMpeg1 = 0x10;



}  // namespace

RiffFile::RiffFile() = default;
RiffFile::~RiffFile() = default;

bool RiffFile::read(std::uint64_t offset, void* out, std::size_t count)
{
    if (offset + count > file_->size())
        return false;
    if (count == 0)
        return true;  // an empty chunk: nothing to copy, perhaps no buffer
    if (count > kBlockBytes)
        return file_->read_exact(offset, out, count);
    // A refill starts at the requested offset, so a read never straddles two blocks. Of 20-byte
    // records, 3276 fit in 65536 bytes; the next one, with only 16 bytes left, is loaded again at
    // the start of a new block.
    if (block_.empty() || offset < block_offset_ || offset + count > block_offset_ + block_.size()) {
        const std::uint64_t length = std::min<std::uint64_t>(kBlockBytes, file_->size() - offset);
        block_.resize(static_cast<std::size_t>(length));
        if (!file_->read_exact(offset, block_.data(), block_.size())) {
            // A failed read may leave the buffer partly overwritten under the old block_offset_;
            // emptied, it cannot answer a later request.
            block_.clear();
            return false;
        }
        block_offset_ = offset;
    }
    std::memcpy(out, block_.data() + (offset - block_offset_), count);
    return true;
}

bool RiffFile::Open(const std::string& path, const char (&form)[5], std::uint8_t* format,
                    std::size_t format_size)
{
    Close();
    file_ = File::open_for_reading(path).take();
    if (!file_)
        return false;
    // | "RIFF" | size 4 | form 4 | chunks ... |
    std::uint8_t head[12];
    if (!read(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, form, 4) != 0) {
        Close();
        return false;
    }
    riff_.data = 12;
    riff_.declared = le32(head + 4);
    // The size field counts neither the id nor itself, hence the 8: a declared 1000 ends the chunk
    // at 1008, or at the file's end if that comes first.
    riff_.end = std::min<std::uint64_t>(8 + riff_.declared, file_->size());
    walk_ = riff_.data;
    in_chunk_ = false;

    if (format) {
        Chunk fmt;
        if (find_chunk("fmt ", fmt)) {
            // A short chunk fills only the start of the caller's buffer; the rest keeps what it
            // held.
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(format_size, fmt.end - fmt.data));
            if (!read(fmt.data, format, count)) {
                Close();
                return false;
            }
            walk_ = fmt.data + fmt.declared + (fmt.declared & 1);
        } else {
            walk_ = riff_.data;
        }
    }
    return true;
}

bool RiffFile::find_chunk(const char (&id)[5], Chunk& chunk)
{
    // | id 4 | size 4 | data, padded to an even length |
    std::uint64_t at = walk_;
    while (at + 8 <= riff_.end) {
        std::uint8_t head[8];
        if (!read(at, head, sizeof head))
            break;
        const std::uint64_t size = le32(head + 4);
        if (std::memcmp(head, id, 4) == 0) {
            chunk.data = at + 8;
            chunk.declared = size;
            chunk.end = std::min(chunk.data + size, riff_.end);
            return true;
        }
        // The size field leaves out the pad byte: after a 5-byte chunk at offset 12, the next
        // header is at 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    walk_ = riff_.end;
    return false;
}

std::uint32_t RiffFile::FindSync()
{
    if (!file_)
        return 0;
    Chunk sync;
    if (!find_chunk("sync", sync)) {
        in_chunk_ = false;
        return 0;
    }
    current_ = sync;
    in_chunk_ = true;
    read_pos_ = sync.data;
    // Counted from the clipped end, so a truncated chunk with 50 bytes present gives 2 records.
    return static_cast<std::uint32_t>((sync.end - sync.data) / kSyncRecordBytes);
}

bool RiffFile::FindDataChunk(std::uint64_t& begin, std::uint64_t& end)
{
    if (!file_)
        return false;
    // A miss would leave walk_ at the end of the RIFF chunk, so it is put back either way.
    const std::uint64_t walk = walk_;
    walk_ = riff_.data;
    Chunk data;
    const bool found = find_chunk("data", data);
    walk_ = walk;
    if (found) {
        begin = data.data;
        end = data.end;
    }
    return found;
}

bool RiffFile::ReadSyncEntry(std::uint8_t (&record)[kSyncRecordBytes])
{
    if (!file_ || !in_chunk_ || read_pos_ + kSyncRecordBytes > current_.end)
        return false;
    if (!read(read_pos_, record, kSyncRecordBytes))
        return false;
    read_pos_ += kSyncRecordBytes;
    return true;
}

std::vector<std::uint8_t> RiffFile::ReadMarks(std::size_t max_bytes)
{
    std::vector<std::uint8_t> bytes;
    if (!file_)
        return bytes;
    if (in_chunk_) {
        // Skips the sync chunk by its declared size, however many records were read.
        walk_ = current_.data + current_.declared + (current_.declared & 1);
        in_chunk_ = false;
    }
    Chunk mark;
    if (!find_chunk("mark", mark) || mark.data + mark.declared > file_->size())
        return bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(mark.declared, max_bytes)));
    if (!read(mark.data, bytes.data(), bytes.size()))
        bytes.clear();
    return bytes;
}

void RiffFile::Close()
{
    file_.reset();
    // Otherwise a file opened next could be served bytes buffered from this one.
    block_.clear();
    in_chunk_ = false;
}

RiffFormatCodes riff_format_codes(const std::uint8_t (&format)[kMpegWaveFormatBytes])
{
    const std::uint16_t head_layer = le16(format + kHeadLayerOffset);
    const std::uint16_t head_flags = le16(format + kHeadFlagsOffset);
    // Any layer value but 2 gives code 1, so the default block yields layer 1, version 1.
    return {static_cast<std::uint16_t>(head_layer == kAcmMpegLayer2 ? 2 : 1),
            static_cast<std::uint16_t>((head_flags & kAcmMpegIdMpeg1) ? 1 : 0)};
}

std::array<std::uint8_t, kMpegWaveFormatBytes> default_mpeg_wave_format()
{
    std::array<std::uint8_t, kMpegWaveFormatBytes> format{};
    format[0] = static_cast<std::uint8_t>(kWaveFormatMpeg);
    format[1] = static_cast<std::uint8_t>(kWaveFormatMpeg >> 8);
    // Both values fit in one byte and the array starts zeroed, so setting the low byte completes
    // each little-endian field.
    format[kHeadLayerOffset] = kAcmMpegLayer3;
    format[kHeadFlagsOffset] = kAcmMpegIdMpeg1;
    return format;
}

}  // namespace sondrel
