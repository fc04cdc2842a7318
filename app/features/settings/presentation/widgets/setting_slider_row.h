// One tunable number: title, description, a badge with the value and a stepped slider.
#pragma once

#include "features/settings/presentation/widgets/slider_scale.h"

#include <QWidget>

class QLabel;
class QSlider;

namespace kv::settings {

class SettingSliderRow : public QWidget {
    Q_OBJECT

public:
    SettingSliderRow(const QString& title, const QString& description, SliderScale scale,
                     QWidget* parent = nullptr);

    // Shows a value without reporting it as a change.
    void setShownValue(double value);
    double shownValue() const { return m_value; }
    QString badgeText() const;
    QSlider* slider() const { return m_slider; }

Q_SIGNALS:
    // The user moved the slider to this value of the scale.
    void valueChosen(double value);

private:
    // The division a slider action (QAbstractSlider::SliderAction) lands on.
    int divisionFor(int action) const;

    SliderScale m_scale;
    double m_value = 0;
    QLabel* m_badge = nullptr;
    QSlider* m_slider = nullptr;
};

} // namespace kv::settings
