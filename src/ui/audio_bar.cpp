#include "ui/audio_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "stream/display_text.h"

namespace sondrel {
namespace {

QLabel* add_label(QHBoxLayout* row, const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
    return label;
}

// A sunken, centred value field of about the given width in characters.
QLabel* add_field(QHBoxLayout* row, int id, int chars)
{
    auto* field = new QLabel;
    field->setObjectName(QString::number(id));
    field->setAlignment(Qt::AlignCenter);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(chars, '0')) + 8);
    row->addWidget(field);
    return field;
}

QString field_text(const QWidget& bar, int id)
{
    const auto* field = bar.findChild<QLabel*>(QString::number(id));
    return field ? field->text() : QString();
}

QString time_text(std::int32_t ms)
{
    return QString::fromStdString(format_time_ms(ms));
}

}  // namespace

CAudioBar::CAudioBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("26656");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    add_label(row, "MPEG");
    versionField_ = add_field(row, 1009, 3);
    add_label(row, "Layer");
    layerField_ = add_field(row, 1006, 2);
    modeField_ = add_field(row, 1007, 12);
    bitrateField_ = add_field(row, 1004, 3);
    add_label(row, "kBit/s");
    rateField_ = add_field(row, 1005, 5);
    add_label(row, "Hz");
}

void CAudioBar::Write(QLabel* field, const QString& text)
{
    field->setText(text);
    ++writes_;
}

void CAudioBar::SetMode(std::int32_t mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    Write(modeField_, QString::fromStdString(channel_mode_text(mode)));
}

void CAudioBar::SetSampleRate(std::int32_t hz)
{
    if (hz == rate_)
        return;
    rate_ = hz;
    Write(rateField_, hz == -1 ? QString() : QString::number(static_cast<std::uint32_t>(hz)));
}

void CAudioBar::SetBitrate(std::int16_t kbps)
{
    if (kbps == bitrate_)
        return;
    bitrate_ = kbps;
    Write(bitrateField_, kbps == -1 ? QString() : QString::number(kbps));
}

void CAudioBar::SetVersion(std::int16_t version)
{
    if (version == version_)
        return;
    version_ = version;
    Write(versionField_, QString::fromStdString(version_text(version)));
}

void CAudioBar::SetLayer(std::int16_t layer)
{
    if (layer == layer_)
        return;
    layer_ = layer;
    Write(layerField_, QString::fromStdString(layer_text(layer)));
}

QString CAudioBar::FieldText(int id) const
{
    return field_text(*this, id);
}

CInfoBar::CInfoBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("26657");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    auto* toggle = new QToolButton;
    toggle->setObjectName("1017");
    toggle->setCheckable(true);
    toggle->setFixedSize(14, 14);
    toggle->setToolTip("elapsed / remaining");
    connect(toggle, &QToolButton::clicked, this, &CInfoBar::OnRemainingToggle);
    row->addWidget(toggle);
    positionField_ = add_field(row, 1012, 12);
    totalField_ = add_field(row, 1008, 12);
    add_label(row, "Selected");
    selBeginField_ = add_field(row, 1010, 12);
    add_label(row, "length");
    selLengthField_ = add_field(row, 1011, 12);
}

void CInfoBar::SetSelBegin(std::int32_t ms)
{
    if (ms == selBegin_)
        return;
    selBegin_ = ms;
    selBeginField_->setText(time_text(ms));
}

void CInfoBar::SetSelLength(std::int32_t ms)
{
    if (ms == selLength_)
        return;
    selLength_ = ms;
    selLengthField_->setText(time_text(ms));
}

void CInfoBar::SetPosition(std::int32_t ms)
{
    if (ms == position_)
        return;
    position_ = ms;
    WritePosition();
}

void CInfoBar::SetTotal(std::int32_t ms)
{
    if (ms == total_)
        return;
    total_ = ms;
    totalField_->setText(time_text(ms));
}

void CInfoBar::OnRemainingToggle()
{
    remaining_ = !remaining_;
    WritePosition();
}

void CInfoBar::WritePosition()
{
    if (position_ == -1) {
        positionField_->setText(QString());
        return;
    }
    positionField_->setText(time_text(remaining_ ? total_ - position_ : position_));
}

QString CInfoBar::FieldText(int id) const
{
    return field_text(*this, id);
}

}  // namespace sondrel
