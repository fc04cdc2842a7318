// How an album card first appears: at progress t (0 to 1) it is drawn with opacity t, scaled
// by 0.8 + 0.2 t about its centre.
#pragma once

#include <QGraphicsEffect>

namespace kv::digital_album {

class FadeGrowEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    explicit FadeGrowEffect(QObject* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    static qreal scaleAt(qreal progress) { return 0.8 + 0.2 * progress; }

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_progress = 0;
};

} // namespace kv::digital_album
