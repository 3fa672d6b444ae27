#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace sondrel {

class CSondrelView;

// The time ruler above a view's level curve: ticks and labels of playing
// time that follow the view's scroll and zoom.
class CTimeRuler : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;
    // Labels stand at least this far apart.
    static constexpr int kLabelSpacing = 90;

    CTimeRuler(CSondrelView& view, QWidget* parent = nullptr);

    struct Tick {
        std::int64_t ms;
        int x;
        QString label;
    };
    // The ticks the ruler shows now, left to right.
    std::vector<Tick> Ticks() const;
    // Where each tick's label is drawn: right of its tick, or left of it
    // where the ruler ends; an empty rectangle for one that would run into
    // the label before it.
    std::vector<QRect> LabelPlaces(const std::vector<Tick>& ticks) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press moves the play cursor there (a playback goes on from there).
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Pixel of playing time ms: between the columns of the frames it falls
    // between.
    double PixelOf(std::int64_t ms) const;

    CSondrelView& view_;
    QFont label_font_;
};

}  // namespace sondrel
