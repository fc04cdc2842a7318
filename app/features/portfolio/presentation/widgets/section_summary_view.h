// A hosted section shown as a summary of what it holds: the number of its items, or the
// theme's layout and colours.
#pragma once

#include "features/portfolio/presentation/widgets/editor_sections.h"

class QLabel;

namespace kv::portfolio {

class SectionSummaryView : public PortfolioSectionView {
    Q_OBJECT
public:
    SectionSummaryView(EditorSection section, const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;
    QString summary() const;

private:
    EditorSection m_section;
    QLabel* m_summary;
};

} // namespace kv::portfolio
