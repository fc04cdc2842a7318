// The rules the editor's sections apply to what the user types and to what is stored.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::portfolio {

// The text trimmed; none when that leaves nothing.
std::optional<QString> trimmedOrNone(const QString& text);

// Tags and features: nothing for a blank text, else every comma-separated piece trimmed, empty
// pieces kept ("a,,b" gives "a", "", "b").
QStringList commaSeparated(const QString& text);

// Day/month/year in local time without leading zeros: 7/3/2024.
QString formatDate(const core::DateTime& date);

// Social link addresses: http(s) with a host, or a path starting with "/". None when the text
// passes, else the message to show.
std::optional<QString> socialUrlProblem(const QString& text);

// Pictures are read only from http(s) addresses; any other stored value shows as broken.
bool isLoadableImageUrl(const QString& url);

// The gallery images of one category, in gallery order; "All" keeps every image.
inline const QString kAllCategories = QStringLiteral("All");
QList<PortfolioGalleryItem> filteredGallery(const QList<PortfolioGalleryItem>& gallery, const QString& category);

// The position of the item with that id; -1 when the list has none.
template <class T>
int positionOfId(const QList<T>& items, const QString& id)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return i;
    }
    return -1;
}

// Theme values as the customization section shows them.
inline constexpr double kMinFontSize = 12;
inline constexpr double kMaxFontSize = 24;
inline constexpr double kDefaultFontSize = 16;
// The stored size held within 12 to 24; 16 when none.
double shownFontSize(const std::optional<double>& stored);
const QStringList& fontFamilies();
// The stored family when it is one of the five; none otherwise.
std::optional<QString> shownFontFamily(const std::optional<QString>& stored);
// Six hex digits with a leading "#" dropped; none for anything that does not read as a colour.
std::optional<QColor> customColour(const std::optional<QString>& stored);
// The swatch of a colour scheme; "Custom" shows the primary colour or falls back to 4A90E2.
QColor colorSchemeColour(PortfolioColorScheme scheme, const std::optional<QString>& customPrimary);
// The colour dialog's palette, "#RRGGBB".
const QStringList& colourPalette();

} // namespace kv::portfolio
