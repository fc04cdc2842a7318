/*
 * Presents client testimonials as cards with a round picture or initial, a star rating and the
 * quoted text, and sends edits back as a new list. The dialog collects the values and
 * saveTestimonial() builds the entry, while deletion goes through a question first. Cards refer to
 * testimonials by position in m_testimonials; before sending, that position is turned into an id
 * and looked up in the portfolio fetched by findEdited(). The rating being edited lives as a
 * property on the dialog's star row, written by clicks and read on confirmation.
 */
#include "features/portfolio/presentation/sections/testimonials_management_widget.h"

#include "core/logging/log_categories.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_image_cache.h"
#include "features/portfolio/presentation/sections/section_form_dialog.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

constexpr int kAvatar = 44;
const QColor kGold(0xFFC107);

// A circle with the client's picture, or the initial on the accent colour.
class Avatar : public QWidget {
public:
    Avatar(std::optional<QString> url, QString initial, QWidget* parent)
        : QWidget(parent)
        , m_url(std::move(url))
        , m_initial(std::move(initial))
    {
        setFixedSize(kAvatar, kAvatar);
        // The cache's signal reports every finished address, so the avatar compares it with its
        // own before repainting. The handler may dereference m_url because it is connected only
        // when there is one and m_url is not changed later.
        if (m_url)
            connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, this,
                    [this](const QString& ready) {
                        if (ready == *m_url)
                            update();
                    });
    }

protected:
    // Draws the picture if the cache has it ready and otherwise falls through to the initial. A
    // picture still loading, one that failed and an address that is not http(s) therefore all show
    // the letter. When imageReady arrives, update() leads back here and the cache is asked again.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(rect());
        QImage picture;
        const qreal ratio = devicePixelRatioF();
        // The address is tested first, so the cache is not asked for one it should not load. The
        // size is given in device pixels: 44 at a ratio of 2 asks for 88 by 88, which keeps the
        // picture sharp on a dense screen.
        if (m_url && isLoadableImageUrl(*m_url) &&
            core::NetworkImageCache::instance().image(*m_url, size() * ratio, &picture) ==
                core::NetworkImageCache::Status::Ready) {
            // The clip has to be set before drawing, or the corners of the square picture would
            // show outside the circle.
            p.setClipPath(circle);
            p.drawImage(rect(), picture);
            return;
        }
        p.fillPath(circle, core::AppColors::accent);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    std::optional<QString> m_url;
    QString m_initial;
};

} // namespace

// The letter for a client without a picture: "anna" gives "A", and an empty name gives "?" so the
// circle is not left blank.
QString avatarInitial(const QString& clientName)
{
    return clientName.isEmpty() ? QStringLiteral("?") : clientName.left(1).toUpper();
}

// Joins what is known of the client: "CEO" and "Acme Corp" give "CEO at Acme Corp". With one of
// them missing or empty the other stands alone without "at", and with neither the result is empty,
// which makes buildCard() leave the line out.
QString clientLine(const std::optional<QString>& title, const std::optional<QString>& company)
{
    QStringList parts;
    if (title && !title->isEmpty())
        parts << *title;
    if (company && !company->isEmpty())
        parts << *company;
    return parts.join(QStringLiteral(" at "));
}

// A display-only row of five stars, filled from the left. A rating of 3 fills positions 0, 1 and
// 2; zero or less fills none, and anything above 5 fills all five without adding more.
QWidget* buildStarRating(int64_t rating, QWidget* parent)
{
    auto* stars = new QWidget(parent);
    stars->setObjectName(QStringLiteral("starRating"));
    auto* row = new QHBoxLayout(stars);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < 5; ++i) {
        auto* star = new QLabel(stars);
        const bool filled = i < rating;
        star->setObjectName(filled ? QStringLiteral("filledStar") : QStringLiteral("outlinedStar"));
        star->setPixmap(core::paintedPixmap(filled ? core::Glyph::StarFilled : core::Glyph::Star,
                                      filled ? kGold : core::AppColors::mutedText, 18));
        row->addWidget(star);
    }
    return stars;
}

TestimonialsManagementWidget::TestimonialsManagementWidget(const SectionInputs& inputs, QWidget* parent)
    : ItemListSection(ItemListLook{QStringLiteral("Testimonials"), QStringLiteral("Add Testimonial"),
                                   core::paintedPixmap(core::Glyph::Star, core::AppColors::mutedText, 48),
                                   QStringLiteral("No testimonials added yet"),
                                   QStringLiteral("Add client testimonials to build trust and credibility")},
                      inputs.portfolioId, parent)
{
    setObjectName(QStringLiteral("testimonialsSection"));
    m_testimonials.take(inputs.testimonials);
    // Comes last, when the list is filled and this class's overrides can be reached by virtual
    // calls.
    startFollowing();
}

// Rebuilding the cards also renews the positions captured by their buttons, so it has to follow
// whenever take() reports true.
void TestimonialsManagementWidget::setInputs(const SectionInputs& inputs)
{
    if (m_testimonials.take(inputs.testimonials))
        refreshCards();
}

// Takes the stored testimonials as both input and items, so no difference between the two is left
// over from before. The cards are not refreshed in this method.
void TestimonialsManagementWidget::reloadFrom(const PortfolioEntity& stored)
{
    m_testimonials.input = stored.testimonials;
    m_testimonials.items = itemsOf(stored.testimonials);
}

// Builds one card for a valid index. The name, the optional second line and the rating share the
// top row; the text wraps below at whatever height it needs.
QWidget* TestimonialsManagementWidget::buildCard(int index, QWidget* parent)
{
    const PortfolioTestimonial& t = m_testimonials.items.at(index);
    QVBoxLayout* content = nullptr;
    QFrame* card = cardFrame(parent, &content);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    auto* avatar = new Avatar(t.clientImageUrl, avatarInitial(t.clientName), card);
    avatar->setObjectName(QStringLiteral("avatar"));
    // The avatar paints its letter and has no method to read it, so the property makes the letter
    // available from outside.
    avatar->setProperty("initial", avatarInitial(t.clientName));
    top->addWidget(avatar);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    QLabel* name = textLine(t.clientName, 15, QFont::DemiBold, core::AppColors::primaryText, card);
    name->setObjectName(QStringLiteral("clientName"));
    names->addWidget(name);
    const QString second = clientLine(t.clientTitle, t.clientCompany);
    if (!second.isEmpty()) {
        QLabel* line = textLine(second, 12, QFont::Normal, core::AppColors::mutedText, card);
        line->setObjectName(QStringLiteral("clientLine"));
        names->addWidget(line);
    }
    top->addLayout(names, 1);
    top->addWidget(buildStarRating(t.rating, card));
    content->addLayout(top);
    QLabel* text = textLine(t.testimonial, 13, QFont::Normal, core::AppColors::secondaryText, card);
    text->setObjectName(QStringLiteral("testimonialText"));
    text->setWordWrap(true);
    content->addWidget(text);
    auto* actions = new QHBoxLayout();
    // The stretch in front pushes both buttons to the right edge.
    actions->addStretch();
    QToolButton* edit = iconButton(core::paintedIcon(core::Glyph::Edit, core::AppColors::secondaryText, 18), QStringLiteral("Edit Testimonial"), card);
    edit->setObjectName(QStringLiteral("editButton"));
    QToolButton* remove = iconButton(core::paintedIcon(core::Glyph::Delete, core::AppColors::error), QStringLiteral("Delete Testimonial"), card);
    remove->setObjectName(QStringLiteral("deleteButton"));
    actions->addWidget(edit);
    actions->addWidget(remove);
    content->addLayout(actions);
    // The lambdas hold the position alone. showTestimonialDialog() and deleteTestimonial() both
    // check it against the current list before using it.
    connect(edit, &QToolButton::clicked, this, [this, index] { showTestimonialDialog(index); });
    connect(remove, &QToolButton::clicked, this, [this, index] { deleteTestimonial(index); });
    return card;
}

// Opens the form for a new testimonial, or filled in for an existing one, and returns at once. The
// local widgets are captured by the confirmRequested handler, which reads them when the user
// confirms.
SectionFormDialog* TestimonialsManagementWidget::showTestimonialDialog(std::optional<int> index)
{
    // Copies the testimonial so the form does not depend on the list any more. A missing or
    // out-of-range index gives none, and with it the dialog for adding.
    const std::optional<PortfolioTestimonial> t = index && *index >= 0 && *index < m_testimonials.items.size()
                                                      ? std::optional(m_testimonials.items.at(*index))
                                                      : std::nullopt;
    const bool editing = t.has_value();
    auto* dialog = new SectionFormDialog(this, editing ? QStringLiteral("Edit Testimonial") : QStringLiteral("Add Testimonial"),
                                         editing ? QStringLiteral("Update") : QStringLiteral("Add"));
    dialog->setObjectName(QStringLiteral("testimonialDialog"));
    FormTextField* name = dialog->addField(QStringLiteral("clientNameField"), QStringLiteral("Client Name"), QString());
    auto* title = new FormTextField(QStringLiteral("Client Title (Optional)"), QStringLiteral("e.g., CEO, Director"), 1);
    title->setObjectName(QStringLiteral("clientTitleField"));
    auto* company = new FormTextField(QStringLiteral("Company (Optional)"), QStringLiteral("e.g., Acme Corp"), 1);
    company->setObjectName(QStringLiteral("companyField"));
    dialog->addPair(title, company);

    // The stars pick the rating at once; the dialog keeps it on the row.
    auto* stars = new QWidget;
    stars->setObjectName(QStringLiteral("ratingField"));
    auto* starRow = new QHBoxLayout(stars);
    starRow->setContentsMargins(0, 0, 0, 0);
    starRow->setSpacing(4);
    QList<QToolButton*> starButtons;
    for (int i = 0; i < 5; ++i) {
        // The buttons start without icons because showRating() paints all five below, before the
        // dialog opens.
        auto* star = iconButton(QIcon(), QString(), stars);
        star->setObjectName(QStringLiteral("ratingStar%1").arg(i));
        star->setIconSize(QSize(26, 26));
        starButtons << star;
        starRow->addWidget(star);
    }
    starRow->addStretch();
    // Writes the rating to the row and repaints the stars to match, so the two stay in step as
    // long as changes go through here. The button list is copied into the lambda, which outlives
    // this function; the lambda therefore has to be made after the loop that fills the list, or it
    // would hold an empty one.
    const auto showRating = [stars, starButtons](int64_t rating) {
        stars->setProperty("rating", qlonglong(rating));
        for (int i = 0; i < starButtons.size(); ++i)
            starButtons[i]->setIcon(core::paintedIcon(i < rating ? core::Glyph::StarFilled : core::Glyph::Star,
                                                i < rating ? kGold : core::AppColors::mutedText, 26));
    };
    // Positions count from 0 and ratings from 1, so a click on the third star, at position 2,
    // gives a rating of 3. The lowest rating a click can give is 1.
    for (int i = 0; i < starButtons.size(); ++i)
        connect(starButtons[i], &QToolButton::clicked, stars, [showRating, i] { showRating(i + 1); });
    // A new testimonial starts with five stars. An existing one starts with its stored rating,
    // which is saved unchanged if no star is clicked.
    showRating(t ? t->rating : 5);
    dialog->addLabelled(QStringLiteral("Rating"), stars);

    FormTextField* text = dialog->addField(QStringLiteral("testimonialField"), QStringLiteral("Testimonial"),
                                           QStringLiteral("What did the client say about your work?"), 4);
    if (t) {
        name->setText(t->clientName);
        title->setText(t->clientTitle.value_or(QString()));
        company->setText(t->clientCompany.value_or(QString()));
        text->setText(t->testimonial);
    }
    // The index is passed on only if it matched a testimonial when the dialog was made.
    const std::optional<int> editedIndex = editing ? index : std::nullopt;
    connect(dialog, &SectionFormDialog::confirmRequested, this, [this, dialog, name, title, company, text, stars, editedIndex] {
        // Text made of spaces counts as missing. Both results are worked out before the errors are
        // set, so both messages can appear in one attempt, and a field that now passes gets none.
        const bool nameMissing = name->text().trimmed().isEmpty();
        const bool textMissing = text->text().trimmed().isEmpty();
        name->setError(nameMissing ? std::optional(QStringLiteral("Client name is required")) : std::nullopt);
        text->setError(textMissing ? std::optional(QStringLiteral("Testimonial is required")) : std::nullopt);
        if (nameMissing || textMissing)
            return;
        // Title and company become none when blank, while name and text are known to hold
        // something after trimming. The rating is read back from the row's property with the same
        // 64-bit type it was written in.
        saveTestimonial(name->text().trimmed(), trimmedOrNone(title->text()), trimmedOrNone(company->text()),
                        text->text().trimmed(), stars->property("rating").toLongLong(), editedIndex);
        dialog->close();
    });
    dialog->open();
    return dialog;
}

// Builds the testimonial and places it in the list of the fetched portfolio, not in the working
// list. The values are stored as given: neither empty text nor the range of the rating is checked
// here. False means that the portfolio or the edited entry was not found and nothing was sent.
bool TestimonialsManagementWidget::saveTestimonial(const QString& clientName, const std::optional<QString>& title,
                                                   const std::optional<QString>& company, const QString& text,
                                                   int64_t rating, std::optional<int> index)
{
    const std::optional<PortfolioEntity> found = findEdited(FinderPolicy::Silent);
    if (!found)
        return false;
    // Checked again because the list may have changed since the dialog opened. The pointer refers
    // to an entry of the working list and is valid as long as that list is left alone.
    const bool editing = index && *index >= 0 && *index < m_testimonials.items.size();
    const PortfolioTestimonial* old = editing ? &m_testimonials.items.at(*index) : nullptr;
    const core::DateTime now = core::DateTime::now();
    // The dialog has no field for the client's picture, so an edit must carry the address over or
    // the picture would be lost; a new testimonial has none. The id, order and createdAt are kept
    // in the same way. A new entry's order is the working list's size, so the third testimonial
    // gets 2.
    PortfolioTestimonial testimonial{.id = old ? old->id : QString::number(now.millisecondsSinceEpoch()),
                                     .portfolioId = portfolioId(),
                                     .clientName = clientName,
                                     .clientTitle = title,
                                     .clientCompany = company,
                                     .clientImageUrl = old ? old->clientImageUrl : std::nullopt,
                                     .testimonial = text,
                                     .rating = rating,
                                     .order = old ? old->order : int64_t(m_testimonials.items.size()),
                                     .createdAt = old ? old->createdAt : now};
    QList<PortfolioTestimonial> list = itemsOf(found->testimonials);
    if (old) {
        // The fetched list may be ordered differently or be of another length, so the entry is
        // found by id and not by the card's position.
        const int position = positionOfId(list, old->id);
        if (position < 0) {
            qCWarning(lcPortfolio).noquote() << "❌ Testimonials: no testimonial" << old->id << "in the stored portfolio";
            return false;
        }
        list[position] = std::move(testimonial);
    } else {
        list << std::move(testimonial);
    }
    // The update carries the same instant as a new entry's createdAt, because both come from the
    // one clock reading above.
    sendUpdate(found->copyWith({.testimonials = makeList(list), .updatedAt = now}), PortfolioField::testimonials);
    return true;
}

// Opens the question naming the client. The range check comes first because that name is read from
// the list.
void TestimonialsManagementWidget::deleteTestimonial(int index)
{
    if (index < 0 || index >= m_testimonials.items.size())
        return;
    // The callback holds a QPointer and not a bare this, since the section may be destroyed while
    // the question is open; it is then null and nothing is deleted.
    confirmDeletion(this, QStringLiteral("Delete Testimonial"),
                    QStringLiteral("Are you sure you want to delete the testimonial from \"%1\"? This action cannot be undone.")
                        .arg(m_testimonials.items.at(index).clientName),
                    [guard = QPointer(this), index] {
                        if (guard)
                            guard->performDeleteTestimonial(index);
                    });
}

// Runs after the confirmation and checks the position once more. The stored order values of the
// remaining testimonials are left as they are, so removing the one with order 1 from 0, 1, 2
// leaves 0 and 2.
bool TestimonialsManagementWidget::performDeleteTestimonial(int index)
{
    if (index < 0 || index >= m_testimonials.items.size())
        return false;
    // The id is copied out before the lookup and is all that is needed from the working list.
    const QString id = m_testimonials.items.at(index).id;
    const std::optional<PortfolioEntity> found = findEdited(FinderPolicy::Silent);
    if (!found)
        return false;
    QList<PortfolioTestimonial> list = itemsOf(found->testimonials);
    const int position = positionOfId(list, id);
    // If the entry has already gone from the fetched portfolio, the list is not sent again and
    // updatedAt stays as it was.
    if (position < 0)
        return false;
    list.removeAt(position);
    sendUpdate(found->copyWith({.testimonials = makeList(list), .updatedAt = core::DateTime::now()}),
               PortfolioField::testimonials);
    return true;
}

} // namespace kv::portfolio
