/*
 * Keeps a set of portfolio fields as bits of one integer and uses it to merge two portfolios. The
 * constructor sets the bits, contains tests them, and both applied and toString ask contains field
 * by field. Bit positions come from the declaration order of PortfolioField, which its list of
 * names has to follow too.
 */
#include "features/portfolio/domain/entities/portfolio_field_set.h"

#include <QStringList>

namespace kv::portfolio {
namespace {

uint32_t bitOf(PortfolioField field)
{
    // The shift is the enumerator's position: name gives 1, theme at position 10 gives 1024. A
    // 32-bit integer has room for 32 fields.
    return uint32_t(1) << static_cast<unsigned>(field);
}

} // namespace

PortfolioFieldSet::PortfolioFieldSet(std::initializer_list<PortfolioField> fields)
{
    // Or-ing makes a field listed twice count once.
    for (PortfolioField field : fields)
        m_bits |= bitOf(field);
}

bool PortfolioFieldSet::contains(PortfolioField field) const
{
    return (m_bits & bitOf(field)) != 0;
}

PortfolioEntity PortfolioFieldSet::applied(const PortfolioEntity& base, const PortfolioEntity& source) const
{
    using F = PortfolioField;
    // A field added to the enumeration needs its own branch below; without one, contains would
    // report it and the merge would still keep the base value.
    PortfolioEntity result = base;
    if (contains(F::name))
        result.name = source.name;
    if (contains(F::description))
        result.description = source.description;
    if (contains(F::profileImageUrl))
        result.profileImageUrl = source.profileImageUrl;
    if (contains(F::logoUrl))
        result.logoUrl = source.logoUrl;
    if (contains(F::contactInfo))
        result.contactInfo = source.contactInfo;
    if (contains(F::galleries))
        result.galleries = source.galleries;
    if (contains(F::projects))
        result.projects = source.projects;
    if (contains(F::services))
        result.services = source.services;
    if (contains(F::testimonials))
        result.testimonials = source.testimonials;
    if (contains(F::socialLinks))
        result.socialLinks = source.socialLinks;
    if (contains(F::theme))
        result.theme = source.theme;
    if (contains(F::status))
        result.status = source.status;
    return result;
}

QString PortfolioFieldSet::toString() const
{
    QStringList names;
    // Walking the names by position makes the order given to the constructor irrelevant; an empty
    // set prints as "[]".
    for (size_t i = 0; i < EnumNames<PortfolioField>::members.size(); ++i) {
        if (contains(static_cast<PortfolioField>(i)))
            names << memberName(static_cast<PortfolioField>(i));
    }
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace kv::portfolio
