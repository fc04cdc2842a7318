#include "features/settings/presentation/widgets/setting_switch_row.h"

#include "core/widgets/normal_text.h"
#include "features/settings/presentation/widgets/settings_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QPainter>
#include <QVBoxLayout>

namespace kv::settings {
namespace {

// A track with a round knob: the knob sits right and the track takes the accent while on.
class SwitchToggle : public QCheckBox {
public:
    explicit SwitchToggle(QWidget* parent) : QCheckBox(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {40, 22}; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(isChecked() ? core::AppColors::accent : core::AppColors::border);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal knob = track.height() - 6;
        const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
        painter.setBrush(isChecked() ? QColor(Qt::white) : core::AppColors::secondaryText);
        painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    }
};

} // namespace

SettingSwitchRow::SettingSwitchRow(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeText(title, 14, QFont::Medium, core::AppColors::primaryText));
    texts->addWidget(makeText(description, 12, QFont::Normal, core::AppColors::mutedText));

    m_switch = new SwitchToggle(this);
    m_switch->setAccessibleName(title);
    connect(m_switch, &QCheckBox::toggled, this, &SettingSwitchRow::valueChosen);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addLayout(texts, 1);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
}

void SettingSwitchRow::setShownValue(bool on)
{
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(on);
}

} // namespace kv::settings
