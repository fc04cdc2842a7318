// The text component of nearly every label: Roboto at a given size and weight, an optional
// colour, optional centring, and an optional line limit that ends in an ellipsis.
#pragma once

#include "core/theme/app_theme.h"

#include <QWidget>

#include <optional>

namespace kv::core {

class NormalText : public QWidget {
    Q_OBJECT
public:
    NormalText(QString text, double size, QFont::Weight weight, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // Invalid colour: the theme's text colour.
    void setColor(const QColor& color);
    void setCentered(bool centered);
    // Empty: no limit.
    void setMaxLines(std::optional<int> maxLines);

    // The lines as laid out for `width`, the last one elided when the limit cuts the text.
    QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeightPx() const;

    QString m_text;
    NormalTextStyle m_style;
    bool m_centered = false;
    std::optional<int> m_maxLines;
};

} // namespace kv::core
