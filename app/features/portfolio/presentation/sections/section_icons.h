// Line icons that only the editor's sections draw, on the same 24 x 24 grid as the core ones.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kv::portfolio {

enum class SectionGlyph { Edit, Grid, List, Check, StarFilled, StarOutline, BrokenImage, AddPhoto, Calendar, DragHandle,
                          Camera, FacebookF, Briefcase, AtSign, PlayCircle, MusicNote, PushPin, Globe, ChainLink,
                          LinkOff, Quilt, Carousel };

QIcon sectionIcon(SectionGlyph glyph, const QColor& color, int size = 18);
QPixmap sectionPixmap(SectionGlyph glyph, const QColor& color, int size);

} // namespace kv::portfolio
