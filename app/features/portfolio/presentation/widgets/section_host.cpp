/*
 * Keeps at most one section view; present() hands inputs to the current one or replaces it through
 * sectionFactory().
 */
#include "features/portfolio/presentation/widgets/section_host.h"

#include <QVBoxLayout>

namespace kv::portfolio {

SectionHost::SectionHost(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void SectionHost::present(EditorSection section, const SectionInputs& inputs)
{
    const QString identity = sectionIdentity(section, inputs);
    if (m_view && m_section == section && identity == m_identity) {
        m_view->setInputs(inputs);
        return;
    }
    clear();
    m_section = section;
    m_identity = identity;
    m_view = sectionFactory(section)(inputs, this);
    layout()->addWidget(m_view);
}

void SectionHost::clear()
{
    // Deleting the view takes it out of the layout and nulls the QPointer, so a second call
    // deletes null and does nothing.
    delete m_view;
    m_section.reset();
    m_identity.clear();
}

} // namespace kv::portfolio
