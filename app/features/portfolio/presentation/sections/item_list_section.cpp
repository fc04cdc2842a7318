#include "features/portfolio/presentation/sections/item_list_section.h"

#include "core/bloc/bloc_provider.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/sections/section_parts.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv::portfolio {

ItemListSection::ItemListSection(const ItemListLook& look, QString portfolioId, QWidget* parent)
    : PortfolioSectionView(parent)
    , m_portfolioId(std::move(portfolioId))
    , m_add(accentButton(core::paintedIcon(core::Glyph::Add, QColor(Qt::white)), look.addText, nullptr))
    , m_body(new QStackedWidget(this))
    , m_cards(new QWidget(m_body))
    , m_cardColumn(new QVBoxLayout(m_cards))
{
    m_add->setObjectName(QStringLiteral("addButton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sectionHeader(look.title, m_add, this));
    column->addWidget(m_body);
    m_body->addWidget(emptyStatePanel(look.emptyIcon, look.emptyTitle, look.emptyLine, m_body));
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(12);
    m_body->addWidget(m_cards);
    connect(m_add, &QPushButton::clicked, this, [this] { openAddDialog(); });
}

void ItemListSection::startFollowing()
{
    core::blocListener(bloc(), this, [this](const PortfolioManagementState& state) {
        const auto* updated = std::get_if<PortfolioUpdated>(&state);
        if (!updated || updated->portfolio.id != m_portfolioId)
            return;
        reloadFrom(updated->portfolio);
        refreshCards();
    });
    refreshCards();
}

void ItemListSection::refreshCards()
{
    while (QLayoutItem* item = m_cardColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int count = itemCount();
    for (int i = 0; i < count; ++i)
        m_cardColumn->addWidget(buildCard(i, m_cards));
    m_body->setCurrentIndex(count == 0 ? 0 : 1);
    // The stack takes the height of the page it shows, not of the tallest one.
    for (int i = 0; i < m_body->count(); ++i)
        m_body->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         i == m_body->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_body->adjustSize();
}

QList<QWidget*> ItemListSection::cards() const
{
    QList<QWidget*> shown;
    for (int i = 0; i < m_cardColumn->count(); ++i)
        shown << m_cardColumn->itemAt(i)->widget();
    return m_body->currentIndex() == 1 ? shown : QList<QWidget*>();
}

bool ItemListSection::showsEmptyState() const
{
    return m_body->currentIndex() == 0;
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
    bloc().add(UpdatePortfolio{core::ViewContext{this}, portfolio, PortfolioFieldSet{changed}});
}

} // namespace kv::portfolio
