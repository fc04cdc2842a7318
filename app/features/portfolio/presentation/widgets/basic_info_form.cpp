/*
 * Lays out the name, description and contact fields in two boxes and gives their text back
 * trimmed. The widgets are the only store of the values: fill() writes into them and the getters
 * read them afresh on each call. check() judges the name and description through those same
 * getters, so text made only of spaces counts as missing. The description's message has a label of
 * its own, whose hidden state means "no error".
 */
#include "features/portfolio/presentation/widgets/basic_info_form.h"

#include "core/theme/app_theme.h"
#include "core/widgets/form_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

// The font comes from the theme and the colour from a style sheet; the transparent background lets
// the box's panel colour show through.
QLabel* styledLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(core::getNormalTextStyle(size, weight).font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// A titled box of the form.
QFrame* box(const QString& title, QWidget* parent, QVBoxLayout** content)
{
    // The caller gets two things back: the frame to place in the page, and through `content` the
    // layout inside it, which already holds the title and takes the rows.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("formBox"));
    // The name in the selector limits the border to this frame. A bare QFrame rule would also
    // reach the labels inside, since QLabel is a QFrame.
    frame->setStyleSheet(QStringLiteral("QFrame#formBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    *content = new QVBoxLayout(frame);
    (*content)->setContentsMargins(20, 18, 20, 18);
    (*content)->setSpacing(12);
    (*content)->addWidget(styledLabel(title, 16, QFont::DemiBold, core::AppColors::primaryText, frame));
    return frame;
}

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

BasicInfoForm::BasicInfoForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("basicInfoForm"));
    using Kind = core::LabeledField::Kind;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    QVBoxLayout* basics = nullptr;
    column->addWidget(box(QStringLiteral("Basic Information"), this, &basics));
    m_name = new core::LabeledField(QStringLiteral("Portfolio Name"), QStringLiteral("Enter your portfolio name"),
                                    QStringLiteral("document-edit-symbolic"), Kind::Text, this);
    m_name->setObjectName(QStringLiteral("portfolioNameField"));
    basics->addWidget(m_name);
    auto* descriptionBlock = new QVBoxLayout();
    descriptionBlock->setSpacing(6);
    // Labelled like the one-line fields above it.
    auto* descriptionLabel = new QLabel(QStringLiteral("Description"), this);
    descriptionLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; font-weight: 500;").arg(core::AppColors::primaryText.name()));
    descriptionBlock->addWidget(descriptionLabel);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("portfolioDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Describe your portfolio"));
    // Tab moves on to the next field instead of typing a tab into the text.
    m_description->setTabChangesFocus(true);
    const int lineHeight = m_description->fontMetrics().lineSpacing();
    // Four text lines and 24 pixels more: a line spacing of 17 gives 92. Longer text scrolls.
    m_description->setFixedHeight(4 * lineHeight + 24);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // Held to the stored limit; a longer paste is cut.
        const QString text = m_description->toPlainText();
        // setPlainText() below emits textChanged again; that nested run finds exactly 500
        // characters and stops, so this does not loop.
        if (text.size() > kDescriptionLimit) {
            QTextCursor cursor = m_description->textCursor();
            // Read before setPlainText() moves the cursor to the start. Pasting 10 characters at
            // the end of 498 puts it at 508, held to 500; typing at position 10 of a full text
            // leaves it at 11 and drops the last character.
            const int position = std::min(cursor.position(), kDescriptionLimit);
            m_description->setPlainText(text.left(kDescriptionLimit));
            cursor = m_description->textCursor();
            cursor.setPosition(position);
            m_description->setTextCursor(cursor);
        }
    });
    descriptionBlock->addWidget(m_description);
    m_descriptionError = styledLabel(QString(), 12, QFont::Normal, core::AppColors::error, this);
    m_descriptionError->setObjectName(QStringLiteral("descriptionError"));
    // A hidden label takes no room in the layout, so the form grows only when check() fails.
    m_descriptionError->hide();
    descriptionBlock->addWidget(m_descriptionError);
    // The block has no parent widget until now; joining the box's layout moves its label, editor
    // and message under the box's frame.
    basics->addLayout(descriptionBlock);

    QVBoxLayout* contact = nullptr;
    column->addWidget(box(QStringLiteral("Contact Information"), this, &contact));
    m_email = new core::LabeledField(QStringLiteral("Email"), QStringLiteral("studio@example.com"),
                                     QStringLiteral("mail-unread-symbolic"), Kind::Email, this);
    m_email->setObjectName(QStringLiteral("portfolioEmailField"));
    m_phone = new core::LabeledField(QStringLiteral("Phone"), QStringLiteral("+1234567890"), QStringLiteral("phone-symbolic"),
                                     Kind::Phone, this);
    m_phone->setObjectName(QStringLiteral("portfolioPhoneField"));
    auto* pair = new QHBoxLayout();
    pair->setSpacing(16);
    pair->addWidget(m_email, 1);
    pair->addWidget(m_phone, 1);
    contact->addLayout(pair);
    m_website = new core::LabeledField(QStringLiteral("Website"), QStringLiteral("https://www.example.com"),
                                       QStringLiteral("web-browser-symbolic"), Kind::Url, this);
    m_website->setObjectName(QStringLiteral("portfolioWebsiteField"));
    contact->addWidget(m_website);
}

void BasicInfoForm::fill(const QString& name, const QString& description, const ContactInfo& contact)
{
    m_name->setText(name);
    // This runs the length handler too, so a description over 500 characters is shown, and later
    // read back, cut to 500.
    m_description->setPlainText(description);
    // An absent contact value shows as an empty field, which the getters turn back into none.
    m_email->setText(contact.email.value_or(QString()));
    m_phone->setText(contact.phone.value_or(QString()));
    m_website->setText(contact.website.value_or(QString()));
}

// Both fields are judged before either message is set, so both messages can show at once. The
// contact fields are not checked here and cannot make it fail.
bool BasicInfoForm::check()
{
    const bool nameMissing = name().isEmpty();
    const bool descriptionMissing = description().isEmpty();
    m_name->setError(nameMissing ? std::optional<QString>(QStringLiteral("Portfolio name is required")) : std::nullopt);
    // Set on success as well, which takes away the message of an earlier check.
    m_descriptionError->setText(descriptionMissing ? QStringLiteral("Description is required") : QString());
    m_descriptionError->setVisible(descriptionMissing);
    return !nameMissing && !descriptionMissing;
}

void BasicInfoForm::clearChecks()
{
    m_name->setError(std::nullopt);
    m_descriptionError->clear();
    m_descriptionError->hide();
}

QString BasicInfoForm::name() const
{
    return m_name->text().trimmed();
}

// The limit applies to the text before trimming, so the result can be shorter than 500 characters
// but not longer.
QString BasicInfoForm::description() const
{
    return m_description->toPlainText().trimmed();
}

std::optional<QString> BasicInfoForm::email() const
{
    return trimmedOrNone(m_email->text());
}

std::optional<QString> BasicInfoForm::phone() const
{
    return trimmedOrNone(m_phone->text());
}

std::optional<QString> BasicInfoForm::website() const
{
    return trimmedOrNone(m_website->text());
}

QString BasicInfoForm::nameError() const
{
    return m_name->errorText();
}

QString BasicInfoForm::descriptionError() const
{
    // isHidden() looks at the label's own flag. isVisible() would also be false while the form
    // itself is not on screen, and the message would be lost.
    return m_descriptionError->isHidden() ? QString() : m_descriptionError->text();
}

} // namespace kv::portfolio
