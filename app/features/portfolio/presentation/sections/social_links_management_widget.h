// The "Social Links" section: the portfolio's links as cards, added, edited and deleted in
// dialogs; each change stores the whole list at once.
#pragma once

#include "features/portfolio/presentation/sections/item_list_section.h"
#include "core/widgets/painted_icons.h"

class QComboBox;

namespace kv::portfolio {

class FormTextField;
class SectionFormDialog;

struct PlatformLook {
    QString label;
    core::Glyph icon;
    QColor colour;
};
const PlatformLook& platformLook(SocialPlatform platform);

class SocialLinksManagementWidget : public ItemListSection {
    Q_OBJECT
public:
    SocialLinksManagementWidget(const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;
    const QList<SocialLink>& workingList() const { return m_links.items; }

    // The dialog for a new link (no index) or for the link at `index`.
    SectionFormDialog* showSocialLinkDialog(std::optional<int> index = std::nullopt);
    // Applies the change and sends it; false when the portfolio was not found (nothing sent).
    bool saveSocialLink(const QString& url, const QString& label, SocialPlatform platform, std::optional<int> index);
    void deleteSocialLink(int index);
    bool confirmDeleteSocialLink(int index);

protected:
    int itemCount() const override { return int(m_links.items.size()); }
    QWidget* buildCard(int index, QWidget* parent) override;
    void openAddDialog() override { showSocialLinkDialog(); }
    void reloadFrom(const PortfolioEntity& stored) override;

private:
    bool sendList(const QList<SocialLink>& links);

    WorkingList<SocialLink> m_links;
};

} // namespace kv::portfolio
