/*
 * Answers message boxes without a user, keeping each text in the order shown.
 */
#include "document/document_host.h"

#include <cstdio>

namespace sondrel {

MessageAnswer HeadlessHost::ShowMessage(const std::string& text, MessageButtons buttons)
{
    messages_.push_back(text);
    if (echo_)
        std::fprintf(stderr, "%s\n", text.c_str());
    // A box with only OK cannot be cancelled, whatever the policy.
    return buttons == MessageButtons::ok ? MessageAnswer::ok : answer_;
}

}  // namespace sondrel
