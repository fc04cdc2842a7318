// The pieces both photo-selection panels are made of.
#pragma once

#include "core/widgets/painted_icons.h"
#include "features/photo_selection/data/models/local_object_model.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace kv::photo_selection::panel_parts {

QLabel* text(const QString& content, double size, QFont::Weight weight, const QColor& color, QWidget* parent);
// The same painted opaque on `background`, the colour of what it sits on: a change of its text
// repaints the label alone, not what shows through a translucent widget below it.
QLabel* opaqueText(const QString& content, double size, QFont::Weight weight, const QColor& color,
                   const QColor& background, QWidget* parent);
// Sets a one-line label's text and holds the label at the size the text takes. A label held at
// its size repaints alone on a change of text that keeps its size (a count's next number); a label
// free to change size has every layout around it up to the window laid out again.
// releaseHeldSize lets it go before a change of its font.
void setTextInPlace(QLabel* label, const QString& content);
void releaseHeldSize(QLabel* label);
QLabel* iconLabel(core::Glyph glyph, const QColor& color, int size, QWidget* parent);
QLabel* badge(const QString& content, const QColor& color, QWidget* parent);
// A small header or bar button; `style` is "normal", "primary", "danger", "success" or "warning".
QPushButton* smallButton(const QString& content, std::optional<core::Glyph> glyph, const QString& style, QWidget* parent);
// Narrow windows get smaller type and padding on every small button below `area`.
void setSmallButtonsCompact(QWidget* area, bool compact);
QWidget* spinner(QWidget* parent);

// The bar over a panel's grid: a back arrow (hidden at the top), a folder icon and the name of
// the folder on show, "Root Folder" when there is none.
class FolderBar : public QWidget {
    Q_OBJECT
public:
    FolderBar(const QColor& iconColor, QWidget* parent = nullptr);
    void showFolder(const std::optional<LocalObjectEntity>& folder);
    QPushButton* backButton() const { return m_back; }
    QString folderName() const;

Q_SIGNALS:
    void backRequested();

private:
    QPushButton* m_back;
    QLabel* m_name;
};

} // namespace kv::photo_selection::panel_parts
