/*
 * Builds a row of captions and value fields and fills them through setters that compare with the
 * last value first. A setter reaches its label only when the value differs, and each such write is
 * counted.
 */
#include "ui/audio_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "document/display_text.h"
#include "ui/bar_fields.h"

namespace sondrel {

CAudioBar::CAudioBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("26656");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    add_bar_label(row, "MPEG");
    version_field_ = add_bar_field(row, kVersionField, "2.5");
    add_bar_label(row, "Layer");
    layer_field_ = add_bar_field(row, kLayerField, "3");
    mode_field_ = add_bar_field(row, kModeField, "joint stereo");
    bitrate_field_ = add_bar_field(row, kBitrateField, "320");
    add_bar_label(row, "kBit/s");
    rate_field_ = add_bar_field(row, kRateField, "44100");
    add_bar_label(row, "Hz");
}

// The setters write through here, so writes_ counts real label updates and not calls.
void CAudioBar::Write(QLabel* field, const QString& text)
{
    field->setText(text);
    ++writes_;
}

void CAudioBar::SetMode(std::int32_t mode)
{
    // The remembered value starts at -1 and the field starts empty, so SetMode(-1) on a new bar
    // writes nothing.
    if (mode == mode_)
        return;
    mode_ = mode;
    Write(mode_field_, QString::fromStdString(channel_mode_text(mode)));
}

void CAudioBar::SetSampleRate(std::int32_t hz)
{
    if (hz == rate_)
        return;
    rate_ = hz;
    // Shown as unsigned: apart from -1, a negative value appears as a large number, -2 as
    // 4294967294.
    Write(rate_field_, hz == -1 ? QString() : QString::number(static_cast<std::uint32_t>(hz)));
}

void CAudioBar::SetBitrate(std::int16_t kbps)
{
    if (kbps == bitrate_)
        return;
    bitrate_ = kbps;
    Write(bitrate_field_, kbps == -1 ? QString() : QString::number(kbps));
}

void CAudioBar::SetVersion(std::int16_t version)
{
    if (version == version_)
        return;
    version_ = version;
    Write(version_field_, QString::fromStdString(version_text(version)));
}

void CAudioBar::SetLayer(std::int16_t layer)
{
    if (layer == layer_)
        return;
    layer_ = layer;
    Write(layer_field_, QString::fromStdString(layer_text(layer)));
}

QString CAudioBar::FieldText(int id) const
{
    return bar_field_text(*this, id);
}

}  // namespace sondrel
