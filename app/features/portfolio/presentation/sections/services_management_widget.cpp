/*
 * Turns a list of services into cards and sends each add, edit or delete back as a complete new
 * list. Cards and dialogs work by position in m_services, the working list filled from the inputs
 * or from a reload. Saving and deleting first fetch the portfolio through findEdited(), then find
 * the same service in its list by id, because positions in the two lists may differ. The result
 * goes out through sendUpdate(), and m_services itself is not changed by a save or a delete. Both
 * answer false when nothing was sent.
 */
#include "features/portfolio/presentation/sections/services_management_widget.h"

#include "core/logging/log_categories.h"
#include "core/theme/app_theme.h"
#include "features/portfolio/presentation/sections/section_form_dialog.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {

// Splits a feature list into the chips a card has room for and a note on the rest. With five
// features the first three are shown and the note reads "+2 more"; with exactly three the note
// stays empty.
FeatureChips featureChips(const QStringList& features)
{
    constexpr int kShown = 3;
    // mid() copes with a list shorter than three and returns what there is, so an empty list gives
    // no chips and no note.
    FeatureChips chips{features.mid(0, kShown), QString()};
    if (features.size() > kShown)
        chips.more = QStringLiteral("+%1 more").arg(features.size() - kShown);
    return chips;
}

ServicesManagementWidget::ServicesManagementWidget(const SectionInputs& inputs, QWidget* parent)
    : ItemListSection(ItemListLook{QStringLiteral("Services"), QStringLiteral("Add Service"),
                                   core::paintedIcon(core::Glyph::Work, core::AppColors::mutedText, 48).pixmap(48, 48),
                                   QStringLiteral("No services added yet"),
                                   QStringLiteral("Add your first service to showcase what you offer")},
                      inputs.portfolioId, parent)
{
    setObjectName(QStringLiteral("servicesSection"));
    m_services.take(inputs.services);
    // Following starts after the list is filled, and from this constructor rather than the base
    // one: while the base is being constructed, virtual calls do not reach the overrides of this
    // class.
    startFollowing();
}

// The cards are rebuilt just when take() answers true; otherwise the ones on screen stay as they
// are, together with the positions their buttons hold.
void ServicesManagementWidget::setInputs(const SectionInputs& inputs)
{
    if (m_services.take(inputs.services))
        refreshCards();
}

// Replaces both halves of the working list at once, so that input and items describe the same
// stored services. It goes past take() and does not refresh the cards itself.
void ServicesManagementWidget::reloadFrom(const PortfolioEntity& stored)
{
    m_services.input = stored.services;
    m_services.items = itemsOf(stored.services);
}

// Builds one card from the working list. The index must be valid, since at() does not tolerate a
// position outside the list. Optional parts get a row of their own only when there is something to
// put in it, so a service with just a name and a description has no empty rows below them.
QWidget* ServicesManagementWidget::buildCard(int index, QWidget* parent)
{
    const PortfolioService& service = m_services.items.at(index);
    QVBoxLayout* content = nullptr;
    QFrame* card = cardFrame(parent, &content);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    auto* square = new QLabel(card);
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(core::paintedIcon(core::Glyph::Work, core::AppColors::accent, 22).pixmap(22, 22));
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(core::AppColors::border.name()));
    top->addWidget(square, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* name = textLine(service.name, 15, QFont::DemiBold, core::AppColors::primaryText, card);
    name->setObjectName(QStringLiteral("serviceName"));
    texts->addWidget(name);
    QLabel* description = textLine(service.description, 13, QFont::Normal, core::AppColors::secondaryText, card);
    description->setObjectName(QStringLiteral("serviceDescription"));
    description->setWordWrap(true);
    // Caps the wrapped description at two lines plus two pixels of slack: with a line spacing of
    // 17 the limit is 36 pixels. Longer text is cut off there, which keeps a long description from
    // stretching the card.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(description);
    top->addLayout(texts, 1);
    QToolButton* edit = iconButton(core::paintedIcon(core::Glyph::Edit, core::AppColors::secondaryText, 18), QStringLiteral("Edit Service"), card);
    edit->setObjectName(QStringLiteral("editButton"));
    QToolButton* remove = iconButton(core::paintedIcon(core::Glyph::Delete, core::AppColors::error), QStringLiteral("Delete Service"), card);
    remove->setObjectName(QStringLiteral("deleteButton"));
    top->addWidget(edit, 0, Qt::AlignTop);
    top->addWidget(remove, 0, Qt::AlignTop);
    content->addLayout(top);

    // One row serves both terms, so it is created when either is present, and each chip is then
    // tested separately.
    if (service.price || service.duration) {
        auto* terms = new QHBoxLayout();
        terms->setSpacing(6);
        if (service.price) {
            QLabel* price = chip(*service.price, core::AppColors::accent, QColor(Qt::white), card);
            price->setObjectName(QStringLiteral("priceChip"));
            terms->addWidget(price);
        }
        if (service.duration) {
            QLabel* duration = chip(*service.duration, core::AppColors::border, core::AppColors::secondaryText, card);
            duration->setObjectName(QStringLiteral("durationChip"));
            terms->addWidget(duration);
        }
        terms->addStretch();
        content->addLayout(terms);
    }
    // An absent or empty feature list ends up as no shown chips, and the row is left out
    // altogether.
    const FeatureChips features = featureChips(itemsOf(service.features));
    if (!features.shown.isEmpty()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        for (const QString& feature : features.shown) {
            QLabel* c = chip(feature, core::AppColors::border, core::AppColors::primaryText, card);
            c->setObjectName(QStringLiteral("featureChip"));
            row->addWidget(c);
        }
        if (!features.more.isEmpty()) {
            QLabel* more = textLine(features.more, 12, QFont::Normal, core::AppColors::mutedText, card);
            more->setObjectName(QStringLiteral("moreFeatures"));
            row->addWidget(more);
        }
        // The stretch takes up the spare width, which keeps the chips at their own size on the
        // left.
        row->addStretch();
        content->addLayout(row);
    }
    // The buttons remember the position and not the service, so a card is valid only for the list
    // it was drawn from. With this as the context object the connections also end when the section
    // is destroyed.
    connect(edit, &QToolButton::clicked, this, [this, index] { showServiceDialog(index); });
    connect(remove, &QToolButton::clicked, this, [this, index] { deleteService(index); });
    return card;
}

// Opens the form for a new service, or filled in for the one at the index, and returns while the
// dialog is still open. The work happens later, in the confirmRequested handler, which checks the
// two required fields and calls saveService().
SectionFormDialog* ServicesManagementWidget::showServiceDialog(std::optional<int> index)
{
    // The service is copied, so the form is filled from a steady value. No index, a negative one
    // or one past the end all give none, and the dialog then adds instead of edits.
    const std::optional<PortfolioService> service =
        index && *index >= 0 && *index < m_services.items.size() ? std::optional(m_services.items.at(*index)) : std::nullopt;
    const bool editing = service.has_value();
    auto* dialog = new SectionFormDialog(this, editing ? QStringLiteral("Edit Service") : QStringLiteral("Add Service"),
                                         editing ? QStringLiteral("Update") : QStringLiteral("Add"));
    dialog->setObjectName(QStringLiteral("serviceDialog"));
    FormTextField* name = dialog->addField(QStringLiteral("nameField"), QStringLiteral("Service Name"), QString());
    FormTextField* description =
        dialog->addField(QStringLiteral("descriptionField"), QStringLiteral("Description"), QString(), 3);
    auto* price = new FormTextField(QStringLiteral("Price (Optional)"), QStringLiteral("e.g., $100, Starting at $50"), 1);
    price->setObjectName(QStringLiteral("priceField"));
    auto* duration = new FormTextField(QStringLiteral("Duration (Optional)"), QStringLiteral("e.g., 2 hours, 1 day"), 1);
    duration->setObjectName(QStringLiteral("durationField"));
    dialog->addPair(price, duration);
    FormTextField* features =
        dialog->addField(QStringLiteral("featuresField"), QStringLiteral("Features (comma-separated)"),
                         QStringLiteral("e.g., Professional editing, Fast delivery, Multiple revisions"), 3);
    if (service) {
        name->setText(service->name);
        description->setText(service->description);
        price->setText(service->price.value_or(QString()));
        duration->setText(service->duration.value_or(QString()));
        // The features are joined with ", ", the form that commaSeparated() takes apart on saving:
        // "Editing" and "Delivery" become "Editing, Delivery" and come back as two trimmed pieces.
        features->setText(itemsOf(service->features).join(QStringLiteral(", ")));
    }
    // An index that matched no service is dropped here, so the save agrees with the "Add" title
    // the user saw.
    const std::optional<int> editedIndex = editing ? index : std::nullopt;
    connect(dialog, &SectionFormDialog::confirmRequested, this,
            [this, dialog, name, description, price, duration, features, editedIndex] {
                // Both fields are checked before either error is set, so a form with two gaps
                // shows both messages at once. Fields that pass are given none, which replaces a
                // message from an earlier attempt.
                const bool nameMissing = name->text().trimmed().isEmpty();
                const bool descriptionMissing = description->text().trimmed().isEmpty();
                name->setError(nameMissing ? std::optional(QStringLiteral("Service name is required")) : std::nullopt);
                description->setError(descriptionMissing ? std::optional(QStringLiteral("Description is required"))
                                                         : std::nullopt);
                if (nameMissing || descriptionMissing)
                    return;
                // Blank price and duration become none rather than empty texts, and buildCard()
                // relies on that to leave out their chips.
                saveService(name->text().trimmed(), description->text().trimmed(), trimmedOrNone(price->text()),
                            trimmedOrNone(duration->text()), commaSeparated(features->text()), editedIndex);
                dialog->close();
            });
    dialog->open();
    return dialog;
}

// Builds the complete service and puts it into the list of the portfolio just fetched. Name and
// description are taken as given, because the checks for empty text are in the dialog. It answers
// false when the portfolio is not found or the edited service is no longer in it.
bool ServicesManagementWidget::saveService(const QString& name, const QString& description,
                                           const std::optional<QString>& price, const std::optional<QString>& duration,
                                           const QStringList& features, std::optional<int> index)
{
    const std::optional<PortfolioEntity> found = findEdited(FinderPolicy::Silent);
    if (!found)
        return false;
    // The range is tested again because the working list can change while the dialog is open. The
    // pointer refers into that list, so the list must stay unchanged until the last use of old.
    const bool editing = index && *index >= 0 && *index < m_services.items.size();
    const PortfolioService* old = editing ? &m_services.items.at(*index) : nullptr;
    // The clock is read once, so a new service has the same instant in its id, createdAt and the
    // portfolio's updatedAt.
    const core::DateTime now = core::DateTime::now();
    // An edit keeps id, order and createdAt and replaces the rest. A new service takes the list
    // size as its order: with three services present it gets 3, one past 0, 1 and 2.
    PortfolioService service{.id = old ? old->id : QString::number(now.millisecondsSinceEpoch()),
                             .portfolioId = portfolioId(),
                             .name = name,
                             .description = description,
                             .price = price,
                             .duration = duration,
                             .features = makeList(features),
                             .order = old ? old->order : int64_t(m_services.items.size()),
                             .createdAt = old ? old->createdAt : now};
    QList<PortfolioService> services = itemsOf(found->services);
    if (old) {
        // By id: the container's list may have moved on since the card was drawn.
        const int position = positionOfId(services, old->id);
        if (position < 0) {
            qCWarning(lcPortfolio).noquote() << "❌ Services: no service" << old->id << "in the stored portfolio";
            return false;
        }
        services[position] = std::move(service);
    } else {
        services << std::move(service);
    }
    sendUpdate(found->copyWith({.services = makeList(services), .updatedAt = now}), PortfolioField::services);
    return true;
}

// Asks first and deletes in the callback. An index outside the list opens no question, as there
// would be no name to put in it.
void ServicesManagementWidget::deleteService(int index)
{
    if (index < 0 || index >= m_services.items.size())
        return;
    // The answer may come after the section is gone. QPointer turns null when the widget is
    // destroyed, and the callback then does nothing.
    confirmDeletion(this, QStringLiteral("Delete Service"),
                    QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.")
                        .arg(m_services.items.at(index).name),
                    [guard = QPointer(this), index] {
                        if (guard)
                            guard->performDeleteService(index);
                    });
}

// Does the deletion once confirmed. The index is checked again because the list may have become
// shorter while the question was open.
bool ServicesManagementWidget::performDeleteService(int index)
{
    if (index < 0 || index >= m_services.items.size())
        return false;
    // The position is translated to an id here, and from then on the id alone decides what is
    // removed from the fetched list.
    const QString id = m_services.items.at(index).id;
    const std::optional<PortfolioEntity> found = findEdited(FinderPolicy::Silent);
    if (!found)
        return false;
    QList<PortfolioService> services = itemsOf(found->services);
    const int position = positionOfId(services, id);
    // A service already missing from the fetched portfolio leaves nothing to remove, so no update
    // is sent.
    if (position < 0)
        return false;
    services.removeAt(position);
    sendUpdate(found->copyWith({.services = makeList(services), .updatedAt = core::DateTime::now()}), PortfolioField::services);
    return true;
}

} // namespace kv::portfolio
