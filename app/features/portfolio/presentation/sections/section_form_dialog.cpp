/*
 * Lays a dialog out as a heading, a scroll area around the form and a button row, and keeps the
 * scroll area as tall as the form needs. The add methods all end in addWidget(), which hands the
 * widget to the form and measures the height again. Later growth reaches the same measuring step
 * through an event filter on the form. The confirm button only emits a signal, so the values are
 * read and the messages set from outside, while "Cancel" closes the dialog directly.
 */
#include "features/portfolio/presentation/sections/section_form_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_parts.h"
#include "features/portfolio/presentation/sections/section_parts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

constexpr int kDialogWidth = 420;

QString inputStyle()
{
    return QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 6px 8px;")
        .arg(core::AppColors::pageBackground.name(), core::AppColors::primaryText.name(),
             core::AppColors::border.name());
}

} // namespace

// The line count picks which of the two editors is made, and the other pointer stays null. The
// remaining methods tell the two cases apart by testing m_line alone.
FormTextField::FormTextField(const QString& label, const QString& hint, int lines, QWidget* parent)
    : QWidget(parent)
    , m_error(textLine(QString(), 12, QFont::Normal, core::AppColors::error, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLine(label, 13, QFont::Medium, core::AppColors::secondaryText, this));
    if (lines <= 1) {
        m_line = new QLineEdit(this);
        m_line->setPlaceholderText(hint);
        m_line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(inputStyle()));
        column->addWidget(m_line);
    } else {
        m_lines = new QPlainTextEdit(this);
        m_lines->setPlaceholderText(hint);
        m_lines->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(inputStyle()));
        // Sized from the font, not fixed pixels: with a line spacing of 17 and 4 lines it is 17 *
        // 4 + 20 = 88 pixels. Longer text scrolls inside the editor.
        m_lines->setFixedHeight(QFontMetrics(m_lines->font()).lineSpacing() * lines + 20);
        column->addWidget(m_lines);
    }
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    // A hidden label takes no room in the layout, so a field without a message stays compact.
    m_error->hide();
    column->addWidget(m_error);
    // A message about the text no longer holds once the user changes the text.
    if (m_line)
        connect(m_line, &QLineEdit::textEdited, this, [this] { setError(std::nullopt); });
    else
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { setError(std::nullopt); });
}

QString FormTextField::text() const
{
    return m_line ? m_line->text() : m_lines->toPlainText();
}

// QLineEdit does not emit textEdited for setText(), so a shown message survives it. QPlainTextEdit
// does emit textChanged here, so filling a field of several lines can clear its message.
void FormTextField::setText(const QString& text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_lines->setPlainText(text);
}

// An absent message hides the label. A present but empty string still shows it, as a blank row.
void FormTextField::setError(const std::optional<QString>& message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

QString FormTextField::errorText() const
{
    // isVisibleTo() asks whether the label would show if the field did, so a message is reported
    // even while the dialog itself is not on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

SectionFormDialog::SectionFormDialog(QWidget* anchor, const QString& title, const QString& confirmText)
    : core::DialogOverlay(anchor, true)
    , m_content(new QWidget)
    , m_form(new QVBoxLayout(m_content))
    , m_cancel(core::dialog_parts::textButton(QStringLiteral("Cancel"), panel()))
    , m_confirm(core::dialog_parts::mainButton(confirmText, panel()))
{
    panel()->setFixedWidth(kDialogWidth + 48);
    QLabel* heading = core::dialog_parts::title(title, panel());
    heading->setObjectName(QStringLiteral("dialogTitle"));
    panelLayout()->addWidget(heading);
    m_content->setObjectName(QStringLiteral("dialogContent"));
    // The name selector keeps the transparent background on the form itself; a bare rule would
    // pass down to the inputs inside it.
    m_content->setStyleSheet(QStringLiteral("QWidget#dialogContent { background: transparent; }"));
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setSpacing(12);
    auto* scroll = new QScrollArea(panel());
    // The form follows the width of the viewport, which matters because sideways scrolling is
    // turned off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_content);
    m_content->installEventFilter(this);
    scroll->setFixedWidth(kDialogWidth);
    panelLayout()->addWidget(scroll);
    // fitContent() uses m_scroll without a check, so it must be set before the first field is
    // added.
    m_scroll = scroll;

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    panelLayout()->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_confirm, &QPushButton::clicked, this, &SectionFormDialog::confirmRequested);
}

// The field belongs to the form, so the returned pointer is good only while the dialog lives.
FormTextField* SectionFormDialog::addField(const QString& objectName, const QString& label, const QString& hint, int lines)
{
    auto* field = new FormTextField(label, hint, lines, m_content);
    field->setObjectName(objectName);
    addWidget(field);
    return field;
}

// Label and control share one block, so the form's wider spacing falls between blocks and not
// between a label and its control.
void SectionFormDialog::addLabelled(const QString& label, QWidget* control)
{
    auto* block = new QWidget(m_content);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLine(label, 13, QFont::Medium, core::AppColors::secondaryText, block));
    control->setParent(block);
    column->addWidget(control);
    addWidget(block);
}

void SectionFormDialog::addWidget(QWidget* widget)
{
    widget->setParent(m_content);
    m_form->addWidget(widget);
    fitContent();
}

void SectionFormDialog::addPair(QWidget* left, QWidget* right)
{
    auto* pair = new QWidget(m_content);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    left->setParent(pair);
    right->setParent(pair);
    // Aligned to the top, so a message under one part does not shift the other. The equal stretch
    // factors share the spare width evenly.
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    addWidget(pair);
}

bool SectionFormDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Check messages appearing under the fields make the form taller.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        fitContent();
    return core::DialogOverlay::eventFilter(watched, event);
}

// The form shows whole while it fits in the window, and scrolls when it is taller.
void SectionFormDialog::fitContent()
{
    // In a parent 700 high, 480 is available: a form of 300 gets 300 and one of 900 gets 480 and
    // scrolls. In a parent 300 high the 80 left is raised to 160. Without a parent the limit is
    // 600.
    const int available = parentWidget() ? parentWidget()->height() - 220 : 600;
    m_scroll->setFixedHeight(qMin(m_content->sizeHint().height(), qMax(160, available)));
}

} // namespace kv::portfolio
