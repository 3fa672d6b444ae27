#pragma once

#include <cstdint>

namespace sondrel {

// What EnableArrows takes: both arrows on, or both off.
enum ArrowFlags : int {
    kArrowsEnabled = 0,
    kArrowsDisabled = 3,
};

// What the view's scroll rules need of their scroll bar, in logical units
// (frame numbers).
class LogicalScrollBar {
public:
    virtual ~LogicalScrollBar() = default;
    virtual void SetRange(std::int64_t minimum, std::int64_t maximum) = 0;
    // Returns the previous position; does nothing on an empty range.
    virtual std::int64_t SetPos(std::int64_t position) = 0;
    virtual void EnableArrows(int flags) = 0;
    virtual std::int64_t ToLogical(int control_position) const = 0;
};

// A logical range of any 32-bit size carried on a control whose own range is
// 0..32767: one multiplication or division by a double each way.
class ScaledRange : public LogicalScrollBar {
public:
    static constexpr int kControlMaximum = 32767;

    void SetRange(std::int64_t minimum, std::int64_t maximum) override;
    std::int64_t SetPos(std::int64_t position) override;
    void EnableArrows(int flags) override { arrows_enabled_ = flags == kArrowsEnabled; }
    std::int64_t ToLogical(int control_position) const override;

    std::int64_t minimum() const { return minimum_; }
    std::int64_t maximum() const { return maximum_; }
    double scale() const { return scale_; }
    int control_position() const { return control_position_; }
    bool arrows_enabled() const { return arrows_enabled_; }

private:
    double scale_ = 1.0;
    std::int64_t range_ = 0;
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 0;
    int control_position_ = 0;
    bool arrows_enabled_ = false;
};

}  // namespace sondrel
