// Line icons drawn in code, so controls show the same glyphs on every desktop whatever icon
// theme it has (or none).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kv::core {

enum class Glyph { Add, ArrowUp, ArrowDown, ArrowBack, Refresh, Search, Close, Work, Logout, Speed, Photos, Book, Share,
                   Info, Business, Star, Link, Palette, Eye, Save, Publish, Unpublish, Error,
                   Folder, Document, Upload, NewFolder, Delete, Cloud, Image, Key,
                   Sync, CloudUpload, Download, Album, People, Clock, Skip, Compress, CheckCircle,
                   Check, Lock, Globe, Copy, Edit, Notes, ArrowForward, Grid, List, StarFilled, BrokenImage, AddPhoto,
                   Calendar, DragHandle, Camera, FacebookF, AtSign, PlayCircle, MusicNote, PushPin, LinkOff, Quilt,
                   Carousel };

// Drawn once per glyph, colour and size (UI thread only): list delegates ask for their icons on
// every paint, and a new icon each time would be drawn again and cached anew by Qt's pixmap cache.
QIcon paintedIcon(Glyph glyph, const QColor& color, int size = 16);
// Drawn at twice the size for sharp edges on high-density screens.
QPixmap paintedPixmap(Glyph glyph, const QColor& color, int size);

} // namespace kv::core
