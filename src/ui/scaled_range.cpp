/*
 * Maps logical positions onto a control of 0..32767 and back through one factor, scale_, which
 * SetRange must set first.
 */
#include "ui/scaled_range.h"

#include <algorithm>

namespace sondrel {

void ScaledRange::SetRange(std::int64_t minimum, std::int64_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    range_ = maximum - minimum;
    scale_ = static_cast<double>(range_) / kControlMaximum;
}

std::int64_t ScaledRange::SetPos(std::int64_t position)
{
    if (scale_ == 0.0)
        return 0;
    const std::int64_t previous = ToLogical(control_position_);
    position = std::clamp(position, minimum_, maximum_);
    // The fraction is cut off: over 0..65534 scale_ is 2, so position 101 becomes 50, which
    // ToLogical reads as 100.
    control_position_ = static_cast<int>(static_cast<double>(position - minimum_) / scale_);
    return previous;
}

std::int64_t ScaledRange::ToLogical(int control_position) const
{
    return static_cast<std::int64_t>(control_position * scale_) + minimum_;
}

}  // namespace sondrel
