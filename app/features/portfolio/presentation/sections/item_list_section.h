// What the projects, services, social links and testimonials sections share: a header with
// the section's add button, the empty state or one card per item, and the container's
// `portfolioUpdated` of this portfolio, which reloads the items.
#pragma once

#include "features/portfolio/domain/entities/portfolio_field_set.h"
#include "features/portfolio/presentation/bloc/portfolio_management_state.h"
#include "features/portfolio/presentation/sections/portfolio_finder.h"
#include "features/portfolio/presentation/widgets/editor_sections.h"

#include <QPointer>

class QPushButton;
class QVBoxLayout;

namespace kv::portfolio {

class PortfolioManagementBloc;

struct ItemListLook {
    QString title;
    QString addText;
    QPixmap emptyIcon;
    QString emptyTitle;
    QString emptyLine;
};

class ItemListSection : public PortfolioSectionView {
    Q_OBJECT
public:
    ItemListSection(const ItemListLook& look, QString portfolioId, QWidget* parent);

    const QString& portfolioId() const { return m_portfolioId; }
    QPushButton* addButton() const { return m_add; }
    // The shown cards, in list order.
    QList<QWidget*> cards() const;
    bool showsEmptyState() const;

protected:
    // Called once the subclass holds its items.
    void startFollowing();
    void refreshCards();
    virtual int itemCount() const = 0;
    virtual QWidget* buildCard(int index, QWidget* parent) = 0;
    virtual void openAddDialog() = 0;
    // A stored version of this portfolio: its list replaces the items.
    virtual void reloadFrom(const PortfolioEntity& stored) = 0;

    PortfolioManagementBloc& bloc();
    std::optional<PortfolioEntity> findEdited(FinderPolicy policy);
    // Sends the changed portfolio; only `changed` is taken from it.
    void sendUpdate(const PortfolioEntity& portfolio, PortfolioField changed);

private:
    QString m_portfolioId;
    QPushButton* m_add;
    QWidget* m_empty;
    QWidget* m_cards;
    QVBoxLayout* m_cardColumn;
};

// The working list of a section: reloaded from a new list object, never from the same one.
template <class T>
struct WorkingList {
    SharedList<T> input;
    QList<T> items;

    bool take(const SharedList<T>& list)
    {
        if (list == input && input)
            return false;
        input = list;
        items = itemsOf(list);
        return true;
    }
};

} // namespace kv::portfolio
