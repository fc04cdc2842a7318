// Pieces the album screen builds the same way: a progress ring, text labels, accent and red
// buttons, and the frame of its dialogs.
#pragma once

#include "core/widgets/dialog_overlay.h"
#include "core/widgets/painted_icons.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QPushButton;

namespace kv::digital_album::album_parts {

// A ring filled to a fraction, with the percentage in its centre; spinning while the fraction
// is unknown (negative).
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameter, bool showsPercent, QWidget* parent);
    // 0 to 1, or negative for unknown.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Spins only while shown and the fraction is unknown.
    void updateSpin();

    double m_fraction = -1;
    bool m_showsPercent;
    int m_angle = 0;
    QTimer* m_spin;
};

QLabel* text(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent);
QLabel* icon(core::Glyph glyph, const QColor& color, int size, QWidget* parent);
// Three dots in a column: the sign of a menu.
QIcon menuDots(const QColor& color, int size);
// A square icon-only button (`side` across, round when `round`), free of the theme's button padding.
QPushButton* iconButton(const QIcon& icon, int side, bool round, const QString& background, QWidget* parent);
// Two columns of three dots: the sign of something that can be dragged.
QLabel* dragHandle(const QColor& color, int size, QWidget* parent);
// A filled button in `color` with an optional glyph.
QPushButton* filledButton(const QString& label, std::optional<core::Glyph> glyph, const QColor& color, QWidget* parent);
// A flat text button for "Cancel" and the like.
QPushButton* plainButton(const QString& label, QWidget* parent);

// A dialog over the window of `anchor` with a title row (optional glyph); the caller fills the
// panel below it and opens it. At most `maxWidth` wide.
core::DialogOverlay* dialogFrame(QWidget* anchor, bool dismissible, const QString& objectName, int maxWidth);
// The panel's least width: `width`, or less in a window too narrow to hold it with 20 px on
// each side. Answers the width set.
int setPanelMinimumWidth(core::DialogOverlay* dialog, int width);
void addTitle(core::DialogOverlay* dialog, const QString& title, std::optional<core::Glyph> glyph, const QColor& glyphColor);

// A confirmation: title, optional large glyph, lines, "Cancel" and the confirming button.
// `onConfirm` runs after the dialog closed; Cancel and a click outside send nothing.
core::DialogOverlay* confirmDialog(QWidget* anchor, const QString& objectName, const QString& title,
                                   std::optional<core::Glyph> glyph, const QStringList& lines,
                                   const QString& confirmLabel, const QColor& confirmColor,
                                   std::function<void()> onConfirm);

// A dialog with a title, a message and "OK".
core::DialogOverlay* messageDialog(QWidget* anchor, const QString& objectName, const QString& title,
                                   const QString& message);

} // namespace kv::digital_album::album_parts
