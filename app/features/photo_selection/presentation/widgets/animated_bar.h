// A thin progress bar that glides to each new fill (eased out) instead of jumping. It
// paints its backdrop, the colour of what it sits on, itself: each step of a glide repaints the
// bar alone, not what shows through a translucent widget below it. The fill ends on a whole
// device pixel, and a glide step repaints only when that pixel moves: in a long sync each file
// moves a bar by less than a pixel, over a glide of a dozen frames.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kv::photo_selection {

class AnimatedBar : public QWidget {
    Q_OBJECT
public:
    AnimatedBar(const QColor& color, const QColor& backdrop, int height, int durationMs, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    // Moves to `fraction` (held within 0 to 1) over the bar's duration.
    void setTarget(double fraction);
    // Shows `fraction` (held within 0 to 1) at once.
    void jumpTo(double fraction);
    double target() const { return m_target; }
    // The fill drawn now.
    double shown() const { return m_shown; }
    int durationMs() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The drawn fill's width in device pixels.
    int fillPixels() const;

    QColor m_color;
    QColor m_backdrop;
    double m_target = 0;
    double m_shown = 0;
    QVariantAnimation* m_animation;
};

} // namespace kv::photo_selection
