// The stored forms of the portfolio values. A value converts itself (toMap, fromMap), so each
// model is its entity under the name the data layer uses.
#pragma once

#include "features/portfolio/domain/entities/portfolio_entity.h"

namespace kv::portfolio {

using PortfolioModel = PortfolioEntity;
using ContactInfoModel = ContactInfo;
using PortfolioGalleryItemModel = PortfolioGalleryItem;
using PortfolioProjectModel = PortfolioProject;
using PortfolioServiceModel = PortfolioService;
using PortfolioTestimonialModel = PortfolioTestimonial;
using SocialLinkModel = SocialLink;
using PortfolioThemeModel = PortfolioTheme;

} // namespace kv::portfolio
