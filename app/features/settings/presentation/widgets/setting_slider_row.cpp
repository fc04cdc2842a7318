/*
 * Joins a slider, which works in integer positions, to a setting held as a double. A user's move
 * is snapped to a division and reported through valueChosen(), while the badge and m_value stay as
 * they were. The owner answers with setShownValue(), which updates both and places the knob
 * without reporting back.
 */
#include "features/settings/presentation/widgets/setting_slider_row.h"

#include "core/widgets/normal_text.h"
#include "features/settings/presentation/widgets/settings_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace kv::settings {
SettingSliderRow::SettingSliderRow(const QString& title, const QString& description,
                                   SliderScale scale, QWidget* parent)
    : QWidget(parent)
    , m_scale(scale)
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeText(title, 14, QFont::Medium, core::AppColors::primaryText));
    texts->addWidget(makeText(description, 12, QFont::Normal, core::AppColors::mutedText));

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("valueBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(48);
    m_badge->setStyleSheet(style::badgeSheet());

    auto* header = new QHBoxLayout;
    header->addLayout(texts, 1);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_slider = new QSlider(Qt::Horizontal, this);
    // Positions are finer than divisions: 10 divisions give a range of 0 to 1000, with 100
    // positions from one division to the next.
    m_slider->setRange(0, m_scale.positionCount());
    m_slider->setSingleStep(SliderScale::kPositionsPerDivision);
    m_slider->setPageStep(SliderScale::kPositionsPerDivision);
    m_slider->setStyleSheet(style::sliderSheet());
    // Every move of the user lands on a division: a step goes to the next one above or below
    // the shown value, a drag to the nearest.
    connect(m_slider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits actionTriggered after setting the slider position but before the value follows,
        // so replacing the position here decides which value is taken.
        m_slider->setSliderPosition(SliderScale::kPositionsPerDivision * divisionFor(action));
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // At either end a further step leaves the value unchanged, so valueChanged does not fire
        // and nothing is reported.
        Q_EMIT valueChosen(m_scale.valueAt(m_scale.divisionAt(position)));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addLayout(header);
    layout->addWidget(m_slider);
}

void SettingSliderRow::setShownValue(double value)
{
    m_value = value;
    m_badge->setText(badgeText());
    // Without the blocker, setValue() would emit valueChanged and a stored value between divisions
    // would be reported back as the nearest division.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(m_scale.positionOf(value));
}

int SettingSliderRow::divisionFor(int action) const
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        // Steps start from the exact value, not the knob: from 1080 between divisions 1027 and
        // 1129, a step up gives 1129 and a step down 1027.
        return m_scale.divisionAbove(m_value);
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        return m_scale.divisionBelow(m_value);
    default:
        // Drags and jumps to either end have already set the slider position, so the nearest
        // division to it is taken.
        return m_scale.divisionAt(m_slider->sliderPosition());
    }
}

QString SettingSliderRow::badgeText() const
{
    return QString::number(roundHalfUp(m_value));
}

} // namespace kv::settings
