// Reads back what an album PDF holds, through qpdf: its version, its document information, and
// per page the size, the texts, the fonts and the image streams as stored. C++17: the reader is
// compiled as such (see CMakeLists.txt).
#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace kv::test {

struct PdfFont {
    QString baseFont;
    QString subtype;
    bool embedded = false;

    bool operator==(const PdfFont& other) const
    {
        return baseFont == other.baseFont && subtype == other.subtype && embedded == other.embedded;
    }
};

struct PdfImage {
    QString filter;
    // The stream's bytes as stored in the file, not decoded.
    QByteArray data;
};

struct PdfPage {
    QSizeF size;
    // The text of each text object, in drawing order. A character the font draws with its
    // missing-glyph shape reads as U+FFFD.
    QStringList texts;
    // The fonts of each text object, in the same order, each in the order of its first use.
    QList<QList<PdfFont>> textFonts;
    QList<PdfImage> images;
};

struct PdfFile {
    QString version;
    // The entries of the document information dictionary; empty when there is none.
    QStringList infoKeys;
    QList<PdfPage> pages;
};

PdfFile readPdf(const QByteArray& pdf);

inline QList<PdfPage> readPdfPages(const QByteArray& pdf)
{
    return readPdf(pdf).pages;
}

} // namespace kv::test
