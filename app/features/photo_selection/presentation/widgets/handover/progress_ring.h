// A painted circle of progress: a track and an arc filled to a fraction, with the whole per
// cent in its centre; or, without a fraction, an arc that turns (a spinner).
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kv::photo_selection::handover {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int side, int stroke, const QColor& colour, QWidget* parent = nullptr);

    // 0 to 1; none makes it a spinner.
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return m_fraction; }
    // "66%" for 0.666; empty for a spinner.
    QString centreText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_stroke;
    QColor m_colour;
    std::optional<double> m_fraction;
    int m_angle = 0;
    QTimer m_turn;
};

} // namespace kv::photo_selection::handover
