/*
 * Lays out a title and description beside a switch and forwards the switch's changes as
 * valueChosen(). The switch itself holds the state, so the row keeps no copy that could drift from
 * it.
 */
#include "features/settings/presentation/widgets/setting_switch_row.h"

#include "core/widgets/normal_text.h"
#include "core/widgets/switch_toggle.h"
#include "features/settings/presentation/widgets/settings_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kv::settings {

SettingSwitchRow::SettingSwitchRow(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeText(title, 14, QFont::Medium, core::AppColors::primaryText));
    texts->addWidget(makeText(description, 12, QFont::Normal, core::AppColors::mutedText));

    m_switch = new core::SwitchToggle(this);
    m_switch->setAccessibleName(title);
    // toggled also fires on changes made by code, which is why setShownValue() has to block it.
    connect(m_switch, &QCheckBox::toggled, this, &SettingSwitchRow::valueChosen);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addLayout(texts, 1);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
}

void SettingSwitchRow::setShownValue(bool on)
{
    // The blocker lasts until the function returns and covers setChecked(), so loading a stored
    // state is not taken for a user's choice.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(on);
}

} // namespace kv::settings
