/*
 * Shows a section as a title with one line of text below it. The constructor builds both labels
 * and then sends the first inputs through setInputs(), the same path later updates take, so
 * summaryOf() is where the wording is decided.
 */
#include "features/portfolio/presentation/widgets/section_summary_view.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

QString countText(qsizetype count, const char* one, const char* many)
{
    // Only a count of exactly 1 takes the singular: 1 gives "1 image", while 0 gives "0 images".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString summaryOf(EditorSection section, const SectionInputs& inputs)
{
    switch (section) {
    case EditorSection::BasicInfo:
        // Has nothing to count, so it falls through to the empty text at the end.
        break;
    case EditorSection::Gallery:
        return countText(itemsOf(inputs.galleries).size(), "image", "images");
    case EditorSection::Projects:
        return countText(itemsOf(inputs.projects).size(), "project", "projects");
    case EditorSection::Services:
        return countText(itemsOf(inputs.services).size(), "service", "services");
    case EditorSection::Testimonials:
        return countText(itemsOf(inputs.testimonials).size(), "testimonial", "testimonials");
    case EditorSection::SocialLinks:
        return countText(itemsOf(inputs.socialLinks).size(), "link", "links");
    case EditorSection::Customization:
        // The two-argument arg() fills both places in one pass, so a percent sign in the first
        // name is not taken for a placeholder.
        return QStringLiteral("Layout: %1, colours: %2")
            .arg(memberName(inputs.theme.layout), memberName(inputs.theme.colorScheme));
    }
    return {};
}

} // namespace

SectionSummaryView::SectionSummaryView(EditorSection section, const SectionInputs& inputs, QWidget* parent)
    : PortfolioSectionView(parent)
    , m_section(section)
    , m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("sectionSummary"));
    auto* title = new QLabel(sectionInfo(section).label, this);
    title->setFont(core::getNormalTextStyle(16, QFont::DemiBold).font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::primaryText.name()));
    m_summary->setFont(core::getNormalTextStyle(13).font);
    m_summary->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::secondaryText.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(m_summary);
    // Has to follow the creation of m_summary, which it writes to.
    setInputs(inputs);
}

void SectionSummaryView::setInputs(const SectionInputs& inputs)
{
    m_summary->setText(summaryOf(m_section, inputs));
}

QString SectionSummaryView::summary() const
{
    return m_summary->text();
}

} // namespace kv::portfolio
