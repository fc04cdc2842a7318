// An on/off switch: a rounded track with a round knob. On, the knob sits at the end and the track
// takes the accent colour; off, the knob sits at the start on a neutral track, so the state
// reads from the knob's place as well as from the colour.
#pragma once

#include <QCheckBox>

namespace kv::core {

class SwitchToggle : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 22}; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kv::core
