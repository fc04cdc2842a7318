// List delegates ask for their icons on every paint: the same glyph, colour and size must give
// the same icon, drawn once, and any other one an icon of its own.
#include "core/widgets/painted_icons.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv::test {
namespace {

using core::Glyph;
using core::paintedIcon;

TEST(PaintedIconsTest, AGlyphIsDrawnOnceForEachColourAndSize)
{
    const QColor teal(26, 188, 156);
    const QIcon first = paintedIcon(Glyph::Folder, teal, 40);
    EXPECT_EQ(paintedIcon(Glyph::Folder, teal, 40).cacheKey(), first.cacheKey());

    struct Case {
        const char* what;
        Glyph glyph;
        QColor color;
        int size;
    };
    const Case others[] = {
        {"another colour", Glyph::Folder, QColor(Qt::red), 40},
        {"the colour less opaque", Glyph::Folder, QColor(26, 188, 156, 128), 40},
        {"another size", Glyph::Folder, teal, 32},
        {"another glyph", Glyph::Document, teal, 40},
    };
    for (const Case& c : others) {
        const QIcon icon = paintedIcon(c.glyph, c.color, c.size);
        EXPECT_NE(icon.cacheKey(), first.cacheKey()) << c.what;
        EXPECT_EQ(paintedIcon(c.glyph, c.color, c.size).cacheKey(), icon.cacheKey()) << c.what;
        // Drawn in its own colour: some pixel of the glyph's stroke has it (a translucent one
        // within rounding).
        const QImage image = icon.pixmap(c.size, c.size).toImage();
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y) {
            for (int x = 0; x < image.width() && !found; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                found = pixel.alpha() > 0 && std::abs(pixel.red() - c.color.red()) <= 2
                    && std::abs(pixel.green() - c.color.green()) <= 2 && std::abs(pixel.blue() - c.color.blue()) <= 2;
            }
        }
        EXPECT_TRUE(found) << c.what;
    }
}

} // namespace
} // namespace kv::test
