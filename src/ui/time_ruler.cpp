/*
 * Draws time ticks and labels in the same horizontal pixels as the view, whose scroll, zoom and
 * colours it reads anew at each paint. Painting asks Ticks() for the times in view, which
 * PixelOf() turns into columns, then LabelPlaces() for the labels that have room. The viewMoved
 * signal triggers the repaint, and a left press goes back to the view.
 */
#include "ui/time_ruler.h"

#include <QMouseEvent>

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "document/sondrel_doc.h"
#include "ui/ruler_ticks.h"
#include "ui/sondrel_view.h"

namespace sondrel {

void CTimeRuler::mousePressEvent(QMouseEvent* event)
{
    // The x is passed on unchanged, so the ruler's left edge has to line up with the view's.
    if (event->button() == Qt::LeftButton)
        view_.RulerPressedAt(event->position().toPoint().x());
}

CTimeRuler::CTimeRuler(CSondrelView& view, QWidget* parent) : QWidget(parent), view_(view)
{
    setFixedHeight(kHeight);
    label_font_.setPixelSize(11);
    // Qt does not clear the background for this widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&view_, &CSondrelView::viewMoved, this, qOverload<>(&QWidget::update));
}

// Interpolates between the frame before ms and the one found for it. If they start at 100 and 126
// ms in columns 40 and 42, then 113 ms lands on 41. Past the last frame's start, that frame's own
// width serves as the distance. Equal times would divide by zero, so they give the right-hand
// column.
double CTimeRuler::PixelOf(std::int64_t ms) const
{
    const CSondrelDoc& doc = view_.GetDocument();
    const std::uint32_t count = doc.GetFrameCount();
    const std::uint32_t f = std::min(doc.FirstFrameStartingAt(static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0))), count);
    if (f == 0)
        return view_.ColumnOf(0);
    const std::uint32_t before = f - 1;
    const double t0 = doc.GetTimeAt(before);
    const double t1 = doc.GetTimeAt(f);
    const double x0 = view_.ColumnOf(before);
    const double x1 = f < count ? view_.ColumnOf(f) : x0 + view_.ColumnWidthOf(before);
    return t1 > t0 ? x0 + (static_cast<double>(ms) - t0) / (t1 - t0) * (x1 - x0) : x1;
}

std::vector<CTimeRuler::Tick> CTimeRuler::Ticks() const
{
    std::vector<Tick> ticks;
    const CSondrelDoc& doc = view_.GetDocument();
    const std::uint32_t count = doc.GetFrameCount();
    if (count < 2 || view_.WaveWidth() <= 0)
        return ticks;
    const std::uint32_t first = std::min(view_.FirstFrame(), count - 1);
    // The sum is made in 64 bits so that it cannot wrap, then capped at the frame count.
    const auto after = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{first} + view_.VisibleFrames() + 1, count));
    const std::int64_t first_ms = doc.GetTimeAt(first);
    const std::int64_t last_ms = doc.GetTimeAt(static_cast<std::uint32_t>(after));
    const double shown_px = PixelOf(last_ms) - view_.ColumnOf(first);
    if (last_ms <= first_ms || shown_px <= 0)
        return ticks;
    const std::int64_t step = RulerStepMs(static_cast<double>(last_ms - first_ms) / shown_px, kLabelSpacing);
    const int left = kLevelStripWidth;
    const int right = kLevelStripWidth + view_.WaveWidth();
    for (std::int64_t t : RulerTickTimes(first_ms, last_ms, step)) {
        const int x = static_cast<int>(std::lround(PixelOf(t)));
        if (x >= left && x < right)
            ticks.push_back({t, x, QString::fromStdString(RulerLabel(t, step))});
    }
    return ticks;
}

void CTimeRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), view_.colours().ruler_ground);
    p.setPen(view_.colours().ruler_marks);
    p.setFont(label_font_);
    const int h = height();
    const std::vector<Tick> ticks = Ticks();
    const std::vector<QRect> places = LabelPlaces(ticks);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        p.drawLine(ticks[k].x, h - 6, ticks[k].x, h - 1);
        if (!places[k].isEmpty())
            p.drawText(places[k], Qt::AlignLeft | Qt::AlignVCenter, ticks[k].label);
    }
}

std::vector<QRect> CTimeRuler::LabelPlaces(const std::vector<Tick>& ticks) const
{
    const QFontMetrics metrics(label_font_);
    std::vector<QRect> places;
    int taken_to = -1;  // the right edge of the last label drawn
    for (const Tick& tick : ticks) {
        // A label with no room right of its tick stands left of it, whole.
        const int w = metrics.horizontalAdvance(tick.label);
        // In a ruler 400 wide, a label of 40 pixels at tick 380 would reach 423, so it starts at
        // 337 instead.
        const bool fits = tick.x + 3 + w <= width();
        QRect place(fits ? tick.x + 3 : tick.x - 3 - w, 0, w, height() - 2);
        if (place.left() <= taken_to + 3)
            place = QRect();
        else
            taken_to = place.right();
        places.push_back(place);
    }
    return places;
}

}  // namespace sondrel
