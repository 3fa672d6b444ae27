#pragma once

#include <cstdint>
#include <memory>

#include "document/frame_ref.h"

namespace sondrel {

// Frames on the clipboard, with a share of their sources.
struct ClipboardBlock {
    void release_content()
    {
        frames.clear();
        count = 0;
    }

    std::uint32_t count = 0;
    std::uint16_t layer = 0xFFFF;  // of the document copied from; 0xFFFF when it was empty
    FrameList frames;
};

// Blocks of this running program, found by token. What a clipboard carries
// is only the token, never a pointer.
class ClipboardRegistry {
public:
    ClipboardRegistry();
    ~ClipboardRegistry();
    ClipboardRegistry(const ClipboardRegistry&) = delete;
    ClipboardRegistry& operator=(const ClipboardRegistry&) = delete;
    std::uint64_t add(std::shared_ptr<ClipboardBlock> block);
    // nullptr for a token this program did not hand out, or one removed.
    std::shared_ptr<ClipboardBlock> find(std::uint64_t token) const;
    void remove(std::uint64_t token);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where the current token lives: in this process (CLI, tests) or on the
// system clipboard (the application); and the blocks its tokens name, for
// every document that shares the service.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // Empties the clipboard and puts the token on it.
    virtual void place(std::uint64_t token) = 0;
    // The token on the clipboard, or 0 when it holds none of ours.
    virtual std::uint64_t token() const = 0;
    ClipboardRegistry& registry() { return registry_; }
    // The block the clipboard's token names; nullptr when it names none.
    std::shared_ptr<ClipboardBlock> current() const { return registry_.find(token()); }

private:
    ClipboardRegistry registry_;
};

class InProcessClipboard : public ClipboardService {
public:
    void place(std::uint64_t token) override { token_ = token; }
    std::uint64_t token() const override { return token_; }

private:
    std::uint64_t token_ = 0;
};

}  // namespace sondrel
