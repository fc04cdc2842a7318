/*
 * Walks the pages of a PDF held in memory and turns each into plain Qt values that tests can
 * compare. For each page, readPdf measures the media box, runs the content stream through a
 * TextCollector that fills the same PdfPage, then copies the image streams. The collector needs
 * the page's font resources because the bytes of a string mean nothing without the font selected
 * before it.
 */
#include "pdf_reading.h"

// The smart pointers qpdf hands out are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QtEndian>

#include <memory>
#include <string>

namespace kv::test {
namespace {

QByteArray bytesOf(const std::shared_ptr<Buffer>& buffer)
{
    // This QByteArray constructor copies the bytes, so the result stays valid after the buffer is
    // released.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

PdfFont describeFont(QPDFObjectHandle font)
{
    PdfFont described;
    // PDF names carry a leading slash, which mid(1) drops: "/Helvetica" becomes "Helvetica".
    described.baseFont = QString::fromStdString(font.getKey("/BaseFont").getName()).mid(1);
    described.subtype = QString::fromStdString(font.getKey("/Subtype").getName()).mid(1);
    // A Type0 font keeps its descriptor in its descendant font, not in its own dictionary. A font
    // with no descriptor at all counts as not embedded.
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    if (described.subtype == QLatin1String("Type0"))
        descriptor = font.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
    if (descriptor.isDictionary())
        described.embedded = descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") || descriptor.hasKey("/FontFile3");
    return described;
}

// The characters of a string shown in `font`: Latin-1 bytes for a simple font; two-byte
// Unicode CIDs for a composite one, each checked against the glyph it maps to.
QString decodeText(QPDFObjectHandle font, const std::string& bytes)
{
    if (font.getKey("/Subtype").getName() != "/Type0")
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QPDFObjectHandle toGlyph = font.getKey("/DescendantFonts").getArrayItem(0).getKey("/CIDToGIDMap");
    QByteArray glyphs;
    // When the map is not a stream, such as the name /Identity, glyphs stays empty and every
    // character reads as U+FFFD.
    if (toGlyph.isStream())
        glyphs = bytesOf(toGlyph.getStreamData());
    QString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // High byte first: 0x20 0xAC gives U+20AC. The uchar casts keep bytes above 0x7F from
        // being sign-extended.
        const auto cid = char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]));
        // The map holds two bytes per CID, so CID 0x41 is looked up at bytes 130 and 131. Two zero
        // bytes mean glyph 0, the missing-glyph shape.
        const qsizetype at = qsizetype(cid) * 2;
        const bool drawn = at + 1 < glyphs.size() && (glyphs[at] != 0 || glyphs[at + 1] != 0);
        text += drawn ? QChar(cid) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// Operands precede their operator in a content stream, so they are gathered until one arrives and
// dropped after it, handled or not. Only strings shown with Tj are collected.
class TextCollector : public QPDFObjectHandle::ParserCallbacks {
public:
    TextCollector(QPDFObjectHandle fonts, PdfPage& page) : m_fonts(fonts), m_page(page) {}

    void handleObject(QPDFObjectHandle object, size_t, size_t) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "Tf" && !m_operands.empty() && m_operands.front().isName()) {
            m_font = m_fonts.getKey(m_operands.front().getName());
        } else if (op == "Tj" && !m_operands.empty()) {
            m_run += decodeText(m_font, m_operands.back().getStringValue());
            if (const PdfFont font = describeFont(m_font); !m_runFonts.contains(font))
                m_runFonts << font;
        } else if (op == "ET" && !m_run.isEmpty()) {
            // Both lists grow together, and a text object without text adds to neither, so an
            // index in one fits the other. m_font is kept, as a PDF font selection outlasts ET.
            m_page.texts << m_run;
            m_page.textFonts << m_runFonts;
            m_run.clear();
            m_runFonts.clear();
        }
        m_operands.clear();
    }
    void handleEOF() override {}

private:
    QPDFObjectHandle m_fonts;
    PdfPage& m_page;
    QPDFObjectHandle m_font;
    std::vector<QPDFObjectHandle> m_operands;
    QString m_run;
    QList<PdfFont> m_runFonts;
};

} // namespace

PdfFile readPdf(const QByteArray& pdf)
{
    QPDF document;
    document.processMemoryFile("album.pdf", pdf.constData(), size_t(pdf.size()));
    PdfFile file;
    file.version = QString::fromStdString(document.getPDFVersion());
    QPDFObjectHandle info = document.getTrailer().getKey("/Info");
    if (info.isDictionary())
        for (const std::string& key : info.getKeys())
            file.infoKeys << QString::fromStdString(key);
    for (QPDFPageObjectHelper& helper : QPDFPageDocumentHelper(document).getAllPages()) {
        QPDFObjectHandle page = helper.getObjectHandle();
        QPDFObjectHandle box = page.getKey("/MediaBox");
        PdfPage read;
        // The box holds two opposite corners and need not start at the origin: [10 10 110 210]
        // gives 100 by 200.
        read.size = QSizeF(box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue(),
                           box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue());
        QPDFObjectHandle resources = page.getKey("/Resources");
        TextCollector texts(resources.getKey("/Font"), read);
        helper.parseContents(&texts);
        // getImages returns a map keyed by resource name, so images come in name order, not
        // drawing order.
        for (auto [name, image] : helper.getImages()) {
            QPDFObjectHandle filter = image.getDict().getKey("/Filter");
            // A lone filter may be stored as a name or a one-element array; both read alike. A
            // longer chain leaves the filter text empty.
            if (filter.isArray() && filter.getArrayNItems() == 1)
                filter = filter.getArrayItem(0);
            read.images.append({filter.isName() ? QString::fromStdString(filter.getName()).mid(1) : QString(),
                                bytesOf(image.getRawStreamData())});
        }
        file.pages.append(read);
    }
    return file;
}

} // namespace kv::test
