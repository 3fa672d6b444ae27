/*
 * Keeps clipboard blocks in a map under random 64-bit tokens, with one mutex around every access
 * so that calls may come from different threads. The map holds a share of each block: one that
 * find has returned lives on after remove has taken its token away.
 */
#include "document/clipboard.h"

#include <map>
#include <mutex>
#include <random>

namespace sondrel {

struct ClipboardRegistry::Impl {
    mutable std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<ClipboardBlock>> blocks;
    std::mt19937_64 random{std::random_device{}()};
};

ClipboardRegistry::ClipboardRegistry() : impl_(std::make_unique<Impl>()) {}

ClipboardRegistry::~ClipboardRegistry() = default;

std::uint64_t ClipboardRegistry::add(std::shared_ptr<ClipboardBlock> block)
{
    std::lock_guard lock(impl_->mutex);
    // Zero is drawn again because a clipboard without a token reports 0.
    std::uint64_t token = 0;
    // Random, so a token from another process run is never taken for ours.
    while (token == 0 || impl_->blocks.count(token))
        token = impl_->random();
    impl_->blocks[token] = std::move(block);
    return token;
}

std::shared_ptr<ClipboardBlock> ClipboardRegistry::find(std::uint64_t token) const
{
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->blocks.find(token);
    return it == impl_->blocks.end() ? nullptr : it->second;
}

void ClipboardRegistry::remove(std::uint64_t token)
{
    std::lock_guard lock(impl_->mutex);
    impl_->blocks.erase(token);
}

}  // namespace sondrel
