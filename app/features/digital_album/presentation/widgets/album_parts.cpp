/*
 * Makes the small widgets and dialog frames the album screen shares, so that their colours, sizes
 * and paddings are set in one place. The label, icon and button functions return new widgets under
 * the given parent and connect nothing; the caller wires them. Dialogs are built in layers:
 * dialogFrame makes an unopened frame, addTitle adds the first row, and confirmDialog and
 * messageDialog fill in the rest and open it. ProgressRing is the one part with state: its
 * fraction and visibility together decide whether its timer runs.
 */
#include "features/digital_album/presentation/widgets/album_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::digital_album::album_parts {

// The timer is only prepared here. The fraction starts at -1, so a ring that is never given a
// value begins to spin when it is first shown.
ProgressRing::ProgressRing(int diameter, bool showsPercent, QWidget* parent)
    : QWidget(parent)
    , m_showsPercent(showsPercent)
    , m_spin(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // 12 degrees every 40 ms makes 30 steps, or about 1.2 seconds, for a full turn. The modulo
        // keeps the angle in 0 to 359 however long the ring spins.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void ProgressRing::setFraction(double fraction)
{
    m_fraction = fraction;
    updateSpin();
    update();
}

// Called on each change of either condition, from setFraction and from the show and hide events,
// so a hidden ring costs no timer ticks. The angle is kept when the timer stops, and a later spin
// goes on from there.
void ProgressRing::updateSpin()
{
    if (m_fraction < 0 && isVisible())
        m_spin->start();
    else
        m_spin->stop();
}

void ProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt has already updated isVisible when the show or hide event arrives, so updateSpin sees the
    // new state in both handlers.
    updateSpin();
}

void ProgressRing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateSpin();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line grows with the ring but stays at least 2 px: a width of 48 gives 4, a width of 16
    // gives 2. The box is inset by a full pen width because a stroke is centred on its outline and
    // would otherwise be cut off at the edge.
    const qreal pen = std::max(2.0, width() / 12.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(core::AppColors::border, pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(core::AppColors::accent, pen, Qt::SolidLine, Qt::RoundCap));
    if (m_fraction < 0) {
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Negating the growing angle makes this quarter arc run clockwise. The return leaves out
        // the percentage, as there is no value to print.
        painter.drawArc(box, -m_angle * 16, 90 * 16);
        return;
    }
    // Starts at twelve o'clock and runs clockwise through the negative span: 0.25 gives -1440,
    // which is 90 degrees. Clamping keeps the arc within one full turn.
    painter.drawArc(box, 90 * 16, -int(std::clamp(m_fraction, 0.0, 1.0) * 360 * 16));
    if (m_showsPercent) {
        painter.setPen(core::AppColors::primaryText);
        painter.setFont(core::getNormalTextStyle(std::max(8.0, width() / 4.5), QFont::DemiBold).font);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(qRound(m_fraction * 100)));
    }
}

QLabel* text(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    return core::styledLabel(text, size, weight, color, parent);
}

QLabel* icon(core::Glyph glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(core::paintedIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    // Mouse events pass through to the widget beneath, so an icon laid on something clickable does
    // not swallow the click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QIcon menuDots(const QColor& color, int size)
{
    QPixmap dots(size, size);
    dots.fill(Qt::transparent);
    QPainter painter(&dots);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The centres lie at 0.22, 0.50 and 0.78 of the height. For size 20 that is y = 4.4, 10 and
    // 15.6, with a radius of 2.
    for (int row = 0; row < 3; ++row)
        painter.drawEllipse(QPointF(size / 2.0, size * (0.22 + 0.28 * row)), size / 10.0, size / 10.0);
    // Painting has to end before the pixmap is copied into the icon; dragHandle does the same
    // before handing its pixmap to the label.
    painter.end();
    return QIcon(dots);
}

// A round button gets half its side as corner radius, so a side of 28 gives 14 and a full circle;
// otherwise the corners are 6 px. The background is inserted into the sheet as written, so it must
// be a valid style sheet colour.
QPushButton* iconButton(const QIcon& icon, int side, bool round, const QString& background, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(icon);
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    // The sheet's least size is the button's own: the theme's would make it taller, and none
    // would let a layout shrink it to its icon.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px;"
                                         " min-height: %3px; min-width: %3px; padding: 0px; }"
                                         "QPushButton:hover { background: rgba(255,255,255,30); }")
                              .arg(background)
                              .arg(round ? side / 2 : 6)
                              .arg(side));
    return button;
}

QLabel* dragHandle(const QColor& color, int size, QWidget* parent)
{
    QPixmap dots(size, size);
    dots.fill(Qt::transparent);
    QPainter painter(&dots);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal r = size / 10.0;
    // For size 12 the dots sit at x = 4.2 and 7.8 and y = 2.4, 6 and 9.6, with a radius of 1.2.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            painter.drawEllipse(QPointF(size * (0.35 + 0.3 * col), size * (0.2 + 0.3 * row)), r, r);
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(dots);
    label->setFixedSize(size, size);
    return label;
}

// The glyph is painted white to match the label, whatever the fill. The hover colour is derived
// from the fill by lighter(112), about 12 % brighter, so a new colour needs no second value.
// QColor::name gives #RRGGBB, so transparency in the colour is lost.
QPushButton* filledButton(const QString& label, std::optional<core::Glyph> glyph, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    if (glyph)
        button->setIcon(core::paintedIcon(*glyph, Qt::white, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 8px;"
                                         " min-height: 0px; padding: 9px 14px; font-weight: 600; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: #3A3A3A; color: #8A8A8A; }")
                              .arg(color.name(), color.lighter(112).name()));
    return button;
}

QPushButton* plainButton(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                         " border-radius: 8px; min-height: 0px; padding: 9px 14px; }"
                                         "QPushButton:hover { background: #333333; }"
                                         "QPushButton:disabled { color: #5A5A5A; }")
                              .arg(core::AppColors::secondaryText.name(), core::AppColors::border.name()));
    return button;
}

core::DialogOverlay* dialogFrame(QWidget* anchor, bool dismissible, const QString& objectName, int maxWidth)
{
    auto* dialog = new core::DialogOverlay(anchor, dismissible);
    dialog->setObjectName(objectName);
    dialog->panel()->setMaximumWidth(maxWidth);
    // Taking the smaller value keeps the minimum from exceeding the maximum: a maxWidth of 480
    // gives 320, one of 300 gives 300.
    dialog->panel()->setMinimumWidth(std::min(maxWidth, 320));
    dialog->panelLayout()->setSpacing(12);
    return dialog;
}

int setPanelMinimumWidth(core::DialogOverlay* dialog, int width)
{
    const QWidget* window = dialog->parentWidget();
    // The 40 px are the two margins together: asked for 480, a window 500 wide yields 460 and one
    // 800 wide yields 480. Without a parent there is nothing to fit into and the width is taken as
    // asked. The window is measured at this moment only, so a later resize needs another call.
    const int fitting = window ? std::min(width, window->width() - 40) : width;
    dialog->panel()->setMinimumWidth(fitting);
    return fitting;
}

void addTitle(core::DialogOverlay* dialog, const QString& title, std::optional<core::Glyph> glyph, const QColor& glyphColor)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    if (glyph)
        row->addWidget(icon(*glyph, glyphColor, 22, dialog->panel()));
    QLabel* label = text(title, 17, QFont::DemiBold, core::AppColors::primaryText, dialog->panel());
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(true);
    // The label takes all the width beside the icon, so a long title, such as an album name, wraps
    // within the row.
    row->addWidget(label, 1);
    dialog->panelLayout()->addLayout(row);
}

core::DialogOverlay* confirmDialog(QWidget* anchor, const QString& objectName, const QString& title,
                                   std::optional<core::Glyph> glyph, const QStringList& lines,
                                   const QString& confirmLabel, const QColor& confirmColor,
                                   std::function<void()> onConfirm)
{
    core::DialogOverlay* dialog = dialogFrame(anchor, true, objectName, 440);
    // The title row is built without a glyph and its colour argument goes unused; the glyph goes
    // below it instead, at 48 px and in the colour of the confirming button.
    addTitle(dialog, title, std::nullopt, QColor());
    if (glyph)
        dialog->panelLayout()->addWidget(icon(*glyph, confirmColor, 48, dialog->panel()), 0, Qt::AlignHCenter);
    for (const QString& line : lines) {
        QLabel* label = text(line, 13, QFont::Normal, core::AppColors::secondaryText, dialog->panel());
        label->setWordWrap(true);
        dialog->panelLayout()->addWidget(label);
    }
    // Both buttons and the callback are handed to the shared row builder, and nothing is connected
    // here. The callback is moved, so it must not be used in this function afterwards.
    core::dialog_parts::addConfirmRow(dialog, plainButton(QStringLiteral("Cancel"), dialog->panel()),
                                      filledButton(confirmLabel, std::nullopt, confirmColor, dialog->panel()),
                                      std::move(onConfirm));
    dialog->open();
    return dialog;
}

core::DialogOverlay* messageDialog(QWidget* anchor, const QString& objectName, const QString& title,
                                   const QString& message)
{
    core::DialogOverlay* dialog = dialogFrame(anchor, true, objectName, 480);
    addTitle(dialog, title, std::nullopt, QColor());
    QLabel* label = text(message, 13, QFont::Normal, core::AppColors::secondaryText, dialog->panel());
    label->setObjectName(QStringLiteral("dialogMessage"));
    label->setWordWrap(true);
    // Lets the user select the message and copy it, for example to pass it on.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->panelLayout()->addWidget(label);
    QPushButton* ok = filledButton(QStringLiteral("OK"), std::nullopt, core::AppColors::accent, dialog->panel());
    ok->setObjectName(QStringLiteral("okButton"));
    dialog->panelLayout()->addWidget(ok, 0, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QWidget::close);
    // Opened last, when the panel already holds all its content, as in the other dialogs here.
    dialog->open();
    return dialog;
}

} // namespace kv::digital_album::album_parts
