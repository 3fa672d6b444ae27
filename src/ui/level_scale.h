#pragma once

#include <QFont>
#include <QWidget>

#include "ui/view_colours.h"

namespace sondrel {

// Who decides the level window: the view beside the scale.
class LevelTarget {
public:
    virtual ~LevelTarget() = default;
    virtual void SetLevelHighFromY(int y) = 0;
    virtual void SetLevelLowFromY(int y) = 0;
};

// The level strip left of the waveform: a scale of level values and two
// draggable handles, the upper for the level at the top of the waveform,
// the lower for the level at its bottom. It holds no level itself.
class CLevelScale : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandleWidth = 8;
    static constexpr int kHandleHeight = 11;
    static constexpr int kReferenceRow = 6;  // the row that stands for a handle's value

    CLevelScale(LevelTarget& view, QWidget* parent);
    void SetColours(const ViewColours& colours)
    {
        colours_ = &colours;
        update();
    }

    // Size of the strip and its value range (bottom, top).
    bool Create(int width, int height, int bottom_value, int top_value);
    void PlaceUpperHandle(int y);
    void PlaceLowerHandle(int y);

    // The level the scale marks at row y: the scale the handles stand on.
    int ScaleValueAt(int y) const { return ValueForRow(y); }
    int upper_value_shown() const { return upper_shown_; }
    int lower_value_shown() const { return lower_shown_; }
    QWidget* upper_handle() const { return upper_holder_; }
    QWidget* lower_handle() const { return lower_holder_; }
    int drag_state() const { return drag_state_; }

    // The handle images, 8 x 11 on black.
    static QPixmap UpperHandleImage();
    static QPixmap LowerHandleImage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int ValueForRow(int y) const;

    LevelTarget& view_;
    const ViewColours* colours_ = &ViewColours::Screen();
    int drag_state_ = 0;  // 0 none, 1 upper handle, 2 lower handle
    int width_ = 0;
    int height_ = 0;
    int top_value_ = 255;
    int bottom_value_ = -1;
    int grab_offset_ = 0;
    QFont label_font_;
    int upper_shown_ = 0;
    int lower_shown_ = 0;
    QWidget* upper_holder_ = nullptr;
    QWidget* lower_holder_ = nullptr;
    bool captured_ = false;
};

}  // namespace sondrel
