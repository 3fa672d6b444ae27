/*
 * Paints the waveform area in layers, each over the one before: the scale strip and the columns,
 * then the marker lines, the cursor and the progress line. Paint cuts the clip to the wave area
 * and DrawFrames walks its columns, turning pixels into frames through the view state. Each frame
 * or column then goes to DrawWaveColumn when a waveform was given, else to DrawBar. DrawFrames
 * hands back the first column it left unpainted, and Paint fills from there with background. Row
 * and LaneOf hold the vertical mapping that the scale and the waveform share, so marks and samples
 * line up.
 */
#include "ui/wave_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace sondrel {

namespace {

// Counted inward from the lane's edge: with a bottom row of 99 the lower mark covers rows 97 to
// 99.
constexpr int kClipMarkRows = 3;

}  // namespace

// Apart from progress, the painter keeps references and a pointer, not copies, so what they refer
// to must outlive it.
WavePainter::WavePainter(const ViewState& state, const CSondrelDoc& doc, const ViewColours& colours,
                         LevelOverview& overview, const Waveform* waveform, std::optional<double> progress)
    : state_(state), doc_(doc), colours_(colours), overview_(overview), waveform_(waveform), progress_(progress)
{
}

void WavePainter::Paint(QPainter& painter, const QRect& clip, int height, std::optional<MarkerDrag> dragged,
                        MarkerLabels& labels)
{
    // The corner below the level strip, beside the scroll strip.
    painter.fillRect(QRect(0, state_.WaveHeight(), kLevelStripWidth, height - state_.WaveHeight()), colours_.background);
    if (waveform_ && clip.left() < kLevelStripWidth)
        DrawWaveScale(painter);
    // Only the columns in the clip are drawn.
    const int left = std::max(clip.left(), kLevelStripWidth);
    // QRect's right() is the last column inside, so left and right are both inclusive here, while
    // drawn_to is one past the last painted column.
    const int right = std::min(clip.right(), kLevelStripWidth + state_.WaveWidth() - 1);
    const int drawn_to = left <= right ? DrawFrames(painter, left, right) : left;
    if (drawn_to <= right)
        painter.fillRect(QRect(drawn_to, 0, right + 1 - drawn_to, state_.WaveHeight()), colours_.background);
    DrawMarkers(painter, dragged, labels);
    PaintCursor(painter);
    DrawProgress(painter);
}

int WavePainter::Lane::Row(double value) const
{
    const int middle = (top + bottom) / 2;
    // Rows grow downwards, hence the minus. In a lane of rows 0 to 99 the middle is 49: 0.5 gives
    // 49 - 25 = 24, and 1.0 gives -1, which the clamp brings back to 0. Samples beyond full scale
    // end on the edge in the same way.
    return std::clamp(middle - static_cast<int>(std::lround(value * (bottom - top) / 2.0)), top, bottom);
}

WavePainter::Lane WavePainter::LaneOf(int c) const
{
    const int h = state_.WaveHeight();
    const int channels = static_cast<int>(waveform_->channels());
    // Multiplying before dividing spreads the odd rows, so the lanes meet without gap or overlap:
    // 101 rows and two channels give 0..49 and 50..100. Needs a waveform; the callers loop below
    // its channel count, so channels is not zero here.
    return {h * c / channels, h * (c + 1) / channels - 1};
}

void WavePainter::DrawWaveScale(QPainter& painter)
{
    // The level strip of a waveform: each lane's full scale, -6 and -12 dB
    // (half and a quarter of it) either side of its silent middle.
    painter.fillRect(QRect(0, 0, kLevelStripWidth, state_.WaveHeight()), colours_.scale_ground);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(colours_.scale_marks);
    const int channels = static_cast<int>(waveform_->channels());
    for (int c = 0; c < channels; ++c) {
        const Lane lane = LaneOf(c);
        struct Mark {
            double value;
            const char* text;
        };
        const Mark marks[] = {{1.0, "0"}, {0.5, "-6"}, {0.25, "-12"}, {0.0, "-inf"}};
        for (const Mark& mark : marks)
            for (int side : {1, -1}) {
                // Zero has no second side; its mark would be drawn twice on the same row.
                if (mark.value == 0 && side < 0)
                    continue;
                const int y = lane.Row(side * mark.value);
                painter.fillRect(QRect(kLevelStripWidth - 5, y, 5, 1), colours_.scale_marks);
                // Lanes of 80 rows or fewer keep all the ticks but only the full-scale texts,
                // which would otherwise crowd each other.
                if (lane.bottom - lane.top >= 80 || mark.value == 1.0) {
                    // Centres the 12-row text on its tick but keeps it in the lane: for rows 0 to
                    // 99 the tick at 99 gets text from 88. The inner max keeps the clamp's upper
                    // bound from falling below its lower one in a lane shorter than the text.
                    const int text_y = std::clamp(y - 6, lane.top, std::max(lane.top, lane.bottom - 11));
                    painter.drawText(QRect(0, text_y, kLevelStripWidth - 7, 12), Qt::AlignRight | Qt::AlignVCenter,
                                     QString::fromLatin1(mark.text));
                }
            }
        if (c + 1 < channels)
            painter.fillRect(QRect(0, lane.bottom, kLevelStripWidth, 1), colours_.ruler_ground);
    }
}

void WavePainter::DrawProgress(QPainter& painter)
{
    if (!progress_)
        return;
    // The share is held to 0..1 first; a decode at 0 still shows one pixel through the max below.
    const int width = static_cast<int>(std::clamp(*progress_, 0.0, 1.0) * state_.WaveWidth());
    painter.fillRect(QRect(kLevelStripWidth, state_.WaveHeight() - 2, std::max(width, 1), 2), colours_.marker);
}

void WavePainter::DrawWaveColumn(QPainter& painter, int x, std::uint64_t first, std::uint64_t end, bool selected,
                                 bool edit_point)
{
    const int h = state_.WaveHeight();
    painter.fillRect(QRect(x, 0, 1, h), selected ? colours_.selected_background : colours_.background);
    const int channels = static_cast<int>(waveform_->channels());
    for (int c = 0; c < channels; ++c) {
        const Lane lane = LaneOf(c);
        const WaveSpan span = waveform_->span(static_cast<unsigned>(c), first, end);
        // Samples not known yet get a plain band between the half-scale rows. The other lanes and
        // the edit point are still drawn.
        if (!span.known) {
            painter.fillRect(QRect(x, lane.Row(0.5), 1, lane.Row(-0.5) - lane.Row(0.5) + 1), colours_.pending);
            continue;
        }
        const int high = lane.Row(span.high);
        const int low = lane.Row(span.low);
        painter.fillRect(QRect(x, high, 1, low - high + 1), selected ? colours_.selected_bar : colours_.bar);
        // The RMS band is symmetric about the middle but the envelope need not be, so the band is
        // cut to the envelope. The check below drops a band with no rows left, and a silent
        // column's.
        const int rms_top = std::max(lane.Row(span.rms), high);
        const int rms_bottom = std::min(lane.Row(-span.rms), low);
        if (rms_top <= rms_bottom && span.rms > 0)
            painter.fillRect(QRect(x, rms_top, 1, rms_bottom - rms_top + 1),
                             selected ? colours_.selected_wave_rms : colours_.wave_rms);
        // Full scale is the lane's edge: a clipped sample marks it red.
        if (span.high >= kClipLevel)
            painter.fillRect(QRect(x, lane.top, 1, kClipMarkRows), colours_.clipped);
        if (span.low <= -kClipLevel)
            painter.fillRect(QRect(x, lane.bottom + 1 - kClipMarkRows, 1, kClipMarkRows), colours_.clipped);
    }
    if (edit_point)
        painter.fillRect(QRect(x, 0, 1, h), colours_.edit_point);
}

void WavePainter::DrawMarkers(QPainter& painter, std::optional<MarkerDrag> dragged, MarkerLabels& labels)
{
    // A line at each marker's frame across the curve, its name at the top,
    // cut short (or left out) where the next marker's line comes: the
    // whole name shows on hover.
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    struct Shown {
        int x;
        std::uint32_t k;
    };
    std::vector<Shown> shown;
    const int wave_right = kLevelStripWidth + state_.WaveWidth();
    for (std::uint32_t k = 0; k < doc_.markers().size(); ++k) {
        // The dragged marker takes the pointer's frame, the document's own position staying as it
        // is. A negative position counts as frame 0 before the unsigned cast.
        const auto frame = dragged && dragged->marker == k ? dragged->frame
                                               : static_cast<std::uint32_t>(std::max(doc_.markers()[k].position, 0));
        if (state_.LastFrame() == 0 || frame > state_.LastFrame() || !state_.IsVisible(frame))
            continue;
        if (const int x = state_.ColumnOf(frame); x < wave_right)
            shown.push_back({x, k});
    }
    // Each label's room depends on its right neighbour, so the order must be by column. k keeps
    // the marker's index in the document through the sort, and markers sharing a column stay in
    // document order.
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.x < b.x; });
    labels.clear();
    const int label_height = metrics.height();
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const int x = shown[n].x;
        painter.fillRect(QRect(x, 0, 1, state_.WaveHeight()), colours_.marker);
        // Lines at 100 and 140 leave 140 - 102 - 2 = 36 pixels: at most 32 of text and 4 of
        // padding. Markers on the same column give -4, so only the last of them can show its name.
        const int room = (n + 1 < shown.size() ? shown[n + 1].x : wave_right) - (x + 2) - 2;
        const QString name = metrics.elidedText(QString::fromUtf8(doc_.markers()[shown[n].k].name), Qt::ElideRight,
                                                std::max(room - 4, 0));
        // Stays zero wide when the name is left out; the union below then yields just the grab
        // strip around the line.
        QRect label(x + 2, 2, 0, label_height);
        if (!name.isEmpty() && room >= metrics.horizontalAdvance(QStringLiteral("M…"))) {
            label.setWidth(metrics.horizontalAdvance(name) + 4);
            painter.fillRect(label, colours_.background);
            painter.setPen(colours_.marker);
            painter.drawText(label, Qt::AlignCenter, name);
        }
        // The label, or a strip at the top of the line, takes the press that drags it.
        labels.emplace_back(QRect(x - ViewState::kGrabPixels, 0, ViewState::kGrabPixels + 2, label_height + 2).united(label), shown[n].k);
    }
}

void WavePainter::DrawBar(QPainter& painter, int x, int width, std::uint16_t level, bool selected)
{
    const int h = state_.WaveHeight();
    // The level window's ends stay 3 apart, so the divisor is not zero. With 180 rows and a window
    // of 130 to 220, k is 2, and level 175 gives a bar 90 rows high.
    const float k = static_cast<float>(h) / static_cast<float>(state_.LevelHigh() - state_.LevelLow());
    const bool edit_point = (level & CSondrelDoc::kEditPointBit) != 0;
    // The edit-point bit must come off first, or it would count as part of the level. Levels below
    // the window give no bar; those above it make top negative, and no background is painted over
    // them.
    float v = static_cast<float>((level & ~CSondrelDoc::kEditPointBit) - state_.LevelLow()) * k;
    if (v < 0)
        v = 0;
    const int top = static_cast<int>(static_cast<float>(h) - v);
    const QColor& bar = edit_point ? colours_.edit_point : selected ? colours_.selected_bar : colours_.bar;
    painter.fillRect(QRect(x, top, width, h - top), bar);
    if (top > 0)
        painter.fillRect(QRect(x, 0, width, top), selected ? colours_.selected_background : colours_.background);
}

int WavePainter::DrawFrames(QPainter& painter, int left, int right)
{
    // A document of fewer than two frames shows no bars.
    if (state_.LastFrame() == 0)
        return left;
    const std::uint64_t granules = waveform_ ? waveform_->granules() : 0;
    if (state_.Zoom() >= 1.0) {
        std::uint32_t f = state_.FrameAt(left);
        // May lie left of the clip, because a bar is drawn whole from its own first column.
        int x = state_.ColumnOf(f);
        for (; x <= right; ++f) {
            const int width = state_.ColumnWidthOf(f);
            if (waveform_) {
                // Each granule takes its share of the frame's columns.
                const std::uint64_t start = f * granules;
                for (int k = 0; k < width; ++k) {
                    // With 2 granules over 3 columns the shares are [0,1), [0,1) and [1,2). When
                    // there are more columns than granules, b can equal a, and the max below keeps
                    // the span from being empty.
                    const std::uint64_t a = start + granules * static_cast<std::uint64_t>(k) / static_cast<std::uint64_t>(width);
                    const std::uint64_t b = start + granules * static_cast<std::uint64_t>(k + 1) / static_cast<std::uint64_t>(width);
                    DrawWaveColumn(painter, x + k, a, std::max(b, a + 1), state_.IsSelected(f), k == 0 && doc_.IsEditPoint(f));
                }
            } else {
                DrawBar(painter, x, width, doc_.GetFrameLevel(f), state_.IsSelected(f));
            }
            x += width;
            // Tested before f moves on, so no frame past the last is asked for; Paint fills the
            // rest.
            if (f == state_.LastFrame())
                return x;
        }
        return x;
    }
    // Below zoom 1 a column shows the largest level of all its frames, an
    // edit point when any of them is one, the selection when it reaches in.
    if (!overview_.IsBuilt() || overview_.Count() != state_.LastFrame() + 1)
        overview_.Build(state_.LastFrame() + 1, [this](std::uint32_t i) { return doc_.GetFrameLevel(i); });
    // Each column starts where the one before it ended.
    std::int64_t column = state_.GlobalColumn(state_.FirstFrame()) + (left - kLevelStripWidth);
    std::uint32_t begin = state_.FirstFrameOfColumn(column);
    for (int x = left; x <= right; ++x) {
        if (begin > state_.LastFrame())
            return x;
        // At zoom 0.25 column 3 holds frames 12 to 15, so next is 16. If the document ends at
        // frame 13, end is cut to 14.
        const std::uint32_t next = state_.FirstFrameOfColumn(++column);
        const std::uint32_t end = std::min(next, state_.LastFrame() + 1);
        // SelEnd is inclusive and end exclusive, hence the differing comparisons: column [12,16)
        // is selected by 15..15 but not by 16..20.
        const bool selected = state_.HasSelection() && begin <= state_.SelEnd() && end > state_.SelBegin();
        const std::uint16_t level = overview_.Max(begin, end);
        if (waveform_)
            DrawWaveColumn(painter, x, begin * granules, end * granules, selected, (level & CSondrelDoc::kEditPointBit) != 0);
        else
            DrawBar(painter, x, 1, level, selected);
        begin = next;
    }
    return right + 1;
}

void WavePainter::PaintCursor(QPainter& painter)
{
    if (state_.LastFrame() == 0 || !state_.IsVisible(state_.PlayPos()))
        return;
    // As wide as the frame's bar, and at least one pixel where several frames share a column.
    painter.fillRect(QRect(state_.ColumnOf(state_.PlayPos()), 0, state_.ColumnWidthOf(state_.PlayPos()), state_.WaveHeight()), colours_.cursor);
}

}  // namespace sondrel
