/*
 * Keeps a column of cards in step with one portfolio, with an add button above and an empty state
 * in place of the cards when there are none. startFollowing has to be called after construction:
 * it listens to the bloc and builds the first cards. From then on each update of this portfolio
 * reloads the items and rebuilds the cards, while sendUpdate passes edits to the bloc.
 */
#include "features/portfolio/presentation/sections/item_list_section.h"

#include "core/bloc/bloc_provider.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/sections/section_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kv::portfolio {

ItemListSection::ItemListSection(const ItemListLook& look, QString portfolioId, QWidget* parent)
    : PortfolioSectionView(parent)
    , m_portfolioId(std::move(portfolioId))
    , m_add(accentButton(core::paintedIcon(core::Glyph::Add, QColor(Qt::white)), look.addText, nullptr))
    , m_empty(emptyStatePanel(look.emptyIcon, look.emptyTitle, look.emptyLine, this))
    , m_cards(new QWidget(this))
    , m_cardColumn(new QVBoxLayout(m_cards))
{
    m_add->setObjectName(QStringLiteral("addButton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sectionHeader(look.title, m_add, this));
    // One of the two shows at a time; the hidden one takes no room.
    column->addWidget(m_empty);
    column->addWidget(m_cards);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(12);
    connect(m_add, &QPushButton::clicked, this, [this] { openAddDialog(); });
}

void ItemListSection::startFollowing()
{
    core::blocListener(bloc(), this, [this](const PortfolioManagementState& state) {
        const auto* updated = std::get_if<PortfolioUpdated>(&state);
        // Other states, and updates of other portfolios, leave the cards as they are.
        if (!updated || updated->portfolio.id != m_portfolioId)
            return;
        // Reloading comes first, because refreshCards builds from the current items.
        reloadFrom(updated->portfolio);
        refreshCards();
    });
    refreshCards();
}

void ItemListSection::refreshCards()
{
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted. Card pointers obtained earlier from cards() are invalid after this.
    while (QLayoutItem* item = m_cardColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int count = itemCount();
    for (int i = 0; i < count; ++i)
        m_cardColumn->addWidget(buildCard(i, m_cards));
    m_empty->setVisible(count == 0);
    m_cards->setVisible(count > 0);
}

QList<QWidget*> ItemListSection::cards() const
{
    QList<QWidget*> shown;
    for (int i = 0; i < m_cardColumn->count(); ++i)
        shown << m_cardColumn->itemAt(i)->widget();
    // isVisibleTo asks whether the cards would show if the section did, so the answer also holds
    // before the section is on screen.
    return m_cards->isVisibleTo(this) ? shown : QList<QWidget*>();
}

bool ItemListSection::showsEmptyState() const
{
    return m_empty->isVisibleTo(this);
}

PortfolioManagementBloc& ItemListSection::bloc()
{
    return core::BlocProvider::of<PortfolioManagementBloc>(this);
}

std::optional<PortfolioEntity> ItemListSection::findEdited(FinderPolicy policy)
{
    return findForSection(this, policy, bloc().state(), m_portfolioId);
}

void ItemListSection::sendUpdate(const PortfolioEntity& portfolio, PortfolioField changed)
{
    // The whole portfolio is sent, with the one field that changed named beside it.
    bloc().add(UpdatePortfolio{core::ViewContext{this}, portfolio, PortfolioFieldSet{changed}});
}

} // namespace kv::portfolio
