/*
 * Builds a card that can be chosen by mouse or keyboard and shows whether it is the selected one.
 * Input and display are kept apart: a click or key press just emits chosen(), and the look changes
 * when the owner calls setSelected(). That call recolours the icon and title, shows or hides the
 * check mark and swaps the style sheet together.
 */
#include "features/settings/presentation/widgets/performance_mode_card.h"

#include "core/widgets/normal_text.h"
#include "features/settings/presentation/widgets/settings_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kv::settings {

PerformanceModeCard::PerformanceModeCard(const QString& title, const QString& description,
                                         ModeIcon::Kind icon, QWidget* parent)
    : QFrame(parent)
{
    // The selector in modeCardSheet() matches this property, which keeps the card's border and
    // background off child widgets that are QFrames too.
    setProperty("modeCard", true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);

    m_icon = new ModeIcon(icon, this);
    m_title = makeText(title, 15, QFont::DemiBold, core::AppColors::primaryText);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(makeText(description, 12, QFont::Normal, core::AppColors::mutedText));
    m_check = new ModeIcon(ModeIcon::Kind::Check, this);
    m_check->setColor(core::AppColors::accent);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);
    // Comes last because setSelected() uses the icon, title and check mark made above.
    setSelected(false);
}

void PerformanceModeCard::setSelected(bool selected)
{
    m_selected = selected;
    const QColor& tone = selected ? core::AppColors::accent : core::AppColors::secondaryText;
    m_icon->setColor(tone);
    m_title->setColor(selected ? core::AppColors::accent : core::AppColors::primaryText);
    m_check->setVisible(selected);
    setStyleSheet(style::modeCardSheet(selected));
}

void PerformanceModeCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // dragging off the card before letting go cancels the choice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT chosen();
    QFrame::mouseReleaseEvent(event);
}

void PerformanceModeCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning without the base call leaves the event accepted, so the parent does not handle
        // the same key.
        Q_EMIT chosen();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace kv::settings
