// Building blocks shared by the sign-in and sign-up pages.
#pragma once

#include "core/widgets/form_fields.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace kv::auth {

struct FeatureRow {
    QString icon;
    QString title;
    QString line;
};

// The left half: camera tile, product name, tagline and feature rows.
QWidget* buildProductPanel(const QString& taglineFirst, const QString& taglineSecond,
                           const std::vector<FeatureRow>& features, QWidget* parent);

// Both halves side by side within 1200 wide, scrolling when the window is smaller.
QWidget* buildAuthPageBody(QWidget* productPanel, QWidget* card, QWidget* page);

// The card's privacy line: a click opens the privacy policy in the browser.
QWidget* buildPrivacyLine(const QString& text, QWidget* parent);

// "<prompt>" followed by a link button.
QWidget* buildSwitchLine(const QString& prompt, const QString& link, std::function<void()> onClick, QWidget* parent);

} // namespace kv::auth
