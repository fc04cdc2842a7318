// The "Services" section: the services the studio offers, as cards with price, duration and
// feature chips, added, edited and deleted in dialogs. A change is built on the portfolio as
// the container holds it and applied to the service with the same id.
#pragma once

#include "features/portfolio/presentation/sections/item_list_section.h"

namespace kv::portfolio {

class SectionFormDialog;

class ServicesManagementWidget : public ItemListSection {
    Q_OBJECT
public:
    ServicesManagementWidget(const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;
    const QList<PortfolioService>& workingList() const { return m_services.items; }

    SectionFormDialog* showServiceDialog(std::optional<int> index = std::nullopt);
    // False when nothing was sent.
    bool saveService(const QString& name, const QString& description, const std::optional<QString>& price,
                     const std::optional<QString>& duration, const QStringList& features, std::optional<int> index);
    void deleteService(int index);
    bool performDeleteService(int index);

protected:
    int itemCount() const override { return int(m_services.items.size()); }
    QWidget* buildCard(int index, QWidget* parent) override;
    void openAddDialog() override { showServiceDialog(); }
    void reloadFrom(const PortfolioEntity& stored) override;

private:
    WorkingList<PortfolioService> m_services;
};

// The feature chips a card shows, and the "+N more" after them (empty when none are left).
struct FeatureChips {
    QStringList shown;
    QString more;
};
FeatureChips featureChips(const QStringList& features);

} // namespace kv::portfolio
