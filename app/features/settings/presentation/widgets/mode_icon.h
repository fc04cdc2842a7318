// Small painted icons of the performance mode cards.
#pragma once

#include <QColor>
#include <QWidget>

namespace kv::settings {

class ModeIcon : public QWidget {
    Q_OBJECT

public:
    // An icon keeps the kind given at construction, since no setter for it is declared; only the
    // colour can be replaced later.
    enum class Kind { Sparkles, BatteryOneBar, BatteryThreeBars, BatteryFull, Gear, Check };

    explicit ModeIcon(Kind kind, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSparkles(QPainter& painter) const;
    // The bar count arrives as an argument, so one routine can serve the battery kinds.
    void paintBattery(QPainter& painter, int bars) const;
    void paintGear(QPainter& painter) const;
    void paintCheck(QPainter& painter) const;

    Kind m_kind;
    // A default QColor is invalid, so the owner sets a colour before the icon is first shown.
    QColor m_color;
};

} // namespace kv::settings
