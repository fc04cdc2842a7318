/*
 * Builds the small widgets the sections are made of, parented and styled, for the caller to place
 * in a layout. Headings and sentences go through textLine(), which fixes how text is read and
 * coloured. Two private classes add behaviour that plain labels lack: one cuts its text to the
 * width while painting, the other is an event filter that turns a mouse release into a callback.
 * Object names serve both for finding widgets and for keeping style rules on the intended frame.
 */
#include "features/portfolio/presentation/sections/section_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/confirmation_dialog.h"
#include "core/widgets/dialog_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {

QLabel* textLine(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format, so text containing tags would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(core::getNormalTextStyle(size, weight).font);
    // Background and border are set explicitly so that an unscoped style rule on a parent does not
    // draw a box around the text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colour.name()));
    return label;
}

namespace {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets a layout squeeze the label below its full text; the height stays
    // that of a normal label.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // The cut is worked out at each paint from the current width. text() keeps the full string, so
    // a wider label shows more again without further work.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// Child of the widget it watches, so the filter and the callback it holds go away with that
// widget.
class TapFilter : public QObject {
public:
    TapFilter(QWidget* target, std::function<void()> onTap)
        : QObject(target)
        , m_onTap(std::move(onTap))
    {
        target->installEventFilter(this);
        target->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_onTap();
            // The release ends here and does not reach the target's own handler.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Call it once for a widget: Qt asks the newest filter first and that one consumes the release, so
// a second action would replace the first in effect.
void onTap(QWidget* target, std::function<void()> action)
{
    new TapFilter(target, std::move(action));
}

QLabel* elidedLine(const QString& text, double size, const QColor& colour, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(core::getNormalTextStyle(size).font);
    QPalette palette = label->palette();
    // The colour goes into the palette because the label's own paintEvent() reads it from there.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // With an ignored width the layout gives the label whatever room there is, whatever the length
    // of the text. The tooltip then offers the full text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    return label;
}

QPushButton* accentButton(const QIcon& icon, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(icon, text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 6px;"
                                         " padding: 8px 14px; font-weight: 600; }"
                                         " QPushButton:disabled { background: %2; color: %3; }")
                              .arg(core::AppColors::accent.name(), core::AppColors::border.name(),
                                   core::AppColors::mutedText.name()));
    return button;
}

QWidget* sectionHeader(const QString& title, QPushButton* button, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = textLine(title, 18, QFont::DemiBold, core::AppColors::primaryText, header);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(heading);
    row->addStretch();
    // The button may be null for a header with a title only. Otherwise the header becomes its
    // parent, and the stretch before it pushes it to the far end.
    if (button) {
        button->setParent(header);
        row->addWidget(button);
    }
    return header;
}

QFrame* emptyStatePanel(const QPixmap& icon, const QString& title, const QString& line, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("emptyState"));
    // QLabel is itself a QFrame, so a rule for plain QFrame would draw the border around each
    // label in the panel too.
    panel->setStyleSheet(QStringLiteral("QFrame#emptyState { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(8);
    auto* picture = new QLabel(panel);
    picture->setPixmap(icon);
    picture->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    QLabel* heading = textLine(title, 16, QFont::DemiBold, core::AppColors::primaryText, panel);
    heading->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel* sentence = textLine(line, 13, QFont::Normal, core::AppColors::mutedText, panel);
    sentence->setObjectName(QStringLiteral("emptyLine"));
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignHCenter);
    // Added without an alignment, unlike the heading, so it gets the full width to wrap in; the
    // text is centred inside the label instead.
    column->addWidget(sentence);
    return panel;
}

// `content` must not be null: it is always written, and the layout it receives belongs to the
// card.
QFrame* cardFrame(QWidget* parent, QVBoxLayout** content)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("sectionCard"));
    card->setStyleSheet(QStringLiteral("QFrame#sectionCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    *content = new QVBoxLayout(card);
    (*content)->setContentsMargins(16, 14, 16, 14);
    (*content)->setSpacing(8);
    return card;
}

// The background is passed on with its alpha, so half-transparent red becomes "#80ff0000" and the
// card shows through. The foreground loses any alpha, as name() gives only the six colour digits.
QLabel* chip(const QString& text, const QColor& background, const QColor& foreground, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("chip"));
    label->setTextFormat(Qt::PlainText);
    // Styled without its name: callers name their chips.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: none; border-radius: 10px;"
                                        " padding: 2px 8px; font-size: 12px; }")
                             .arg(background.name(QColor::HexArgb), foreground.name()));
    // Twice the corner radius of 10, which leaves room for fully rounded ends.
    label->setMinimumHeight(20);
    return label;
}

QToolButton* iconButton(const QIcon& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    return button;
}

// The deletion happens through the callback, so code after this call must not assume that the item
// is gone.
void confirmDeletion(QWidget* anchor, const QString& title, const QString& text, std::function<void()> onDelete)
{
    core::DialogOverlay* dialog
        = core::askToConfirm(anchor, {title, text, QStringLiteral("Delete")}, std::move(onDelete));
    dialog->setObjectName(QStringLiteral("confirmDeletionDialog"));
}

} // namespace kv::portfolio
