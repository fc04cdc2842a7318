// Shows one hosted section of the editor. The section stays while its identity stays and is
// handed the new inputs; a new identity, or another section, builds it afresh.
#pragma once

#include "features/portfolio/presentation/widgets/editor_sections.h"

#include <QPointer>
#include <QWidget>

namespace kv::portfolio {

class SectionHost : public QWidget {
    Q_OBJECT
public:
    explicit SectionHost(QWidget* parent = nullptr);

    void present(EditorSection section, const SectionInputs& inputs);
    // Removes the shown section.
    void clear();

    PortfolioSectionView* current() const { return m_view; }
    QString currentIdentity() const { return m_identity; }

private:
    QPointer<PortfolioSectionView> m_view;
    std::optional<EditorSection> m_section;
    QString m_identity;
};

} // namespace kv::portfolio
