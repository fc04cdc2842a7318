/*
 * Builds a picture one eighth of a progressive JPEG's width and height from its DC coefficients
 * alone. ChunkedInput supplies bytes, EntropyBits takes bits from that same input during a scan,
 * and DcReader walks the markers, gathering tables and one DC value per block until each component
 * is known to its lowest bit. Segments and scans must be taken in file order, since a scan relies
 * on the tables, restart interval and bit position set before it. Whatever the reader does not
 * handle throws NotHandled, which the entry function turns into an empty result.
 */
#include "core/images/jpeg_dc_image.h"

#include "core/images/image_decoding.h"
#include "core/logging/log_categories.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kv::core::images {
namespace {

// Why a file is left to the general decoder.
class NotHandled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr qint64 kChunkBytes = 64 * 1024;
constexpr int kMaxComponents = 3;
constexpr int kTables = 4;
constexpr int kMaxSamplingFactor = 4;
// Together with the 16-bit check in firstValue, this bound keeps the shifted predictions within an
// int.
constexpr int kMaxSuccessiveBit = 13;
// A category is also the number of extra bits read for a difference, so a difference stays within
// ±32767.
constexpr int kMaxDcCategory = 15;

constexpr quint8 kSof2 = 0xC2;
constexpr quint8 kDht = 0xC4;
constexpr quint8 kRst0 = 0xD0;
constexpr quint8 kSoi = 0xD8;
constexpr quint8 kEoi = 0xD9;
constexpr quint8 kSos = 0xDA;
constexpr quint8 kDqt = 0xDB;
constexpr quint8 kDri = 0xDD;
constexpr quint8 kApp0 = 0xE0;
constexpr quint8 kApp14 = 0xEE;
constexpr quint8 kApp15 = 0xEF;
constexpr quint8 kCom = 0xFE;

bool isRestart(quint8 code)
{
    return code >= kRst0 && code <= kRst0 + 7;
}

// Rounds up, for values that are not negative: 100 pixels in units of 16 give (100 + 15) / 16 = 7.
int ceilDiv(qint64 value, qint64 divisor)
{
    return int((value + divisor - 1) / divisor);
}

// The file read front to back in chunks; it is never held whole.
class ChunkedInput {
public:
    explicit ChunkedInput(QFile& file) : m_file(file), m_chunk(kChunkBytes) {}

    // Running out of file throws from refill, so callers never see an end-of-data value.
    quint8 byte()
    {
        if (m_position == m_end)
            refill();
        return quint8(m_chunk[size_t(m_position++)]);
    }

    int word()
    {
        // The high byte is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        const int high = byte();
        return (high << 8) | byte();
    }

    // Reads through the chunks instead of seeking, so a length that points past the end of the
    // file throws here.
    void skip(qint64 count)
    {
        while (count > 0) {
            if (m_position == m_end)
                refill();
            const qint64 step = std::min(count, m_end - m_position);
            m_position += step;
            count -= step;
        }
    }

    // Passes over entropy-coded data (stuffed bytes, restart markers, fill bytes) to the marker
    // that ends it, and returns that marker's code.
    quint8 skipToMarker()
    {
        for (;;) {
            if (m_position == m_end)
                refill();
            const char* from = m_chunk.data() + m_position;
            const void* found = std::memchr(from, 0xFF, size_t(m_end - m_position));
            if (!found) {
                // No 0xFF in the rest of this chunk: drop it all and let the next turn refill.
                m_position = m_end;
                continue;
            }
            // Steps past the 0xFF itself. Its code may lie in the next chunk, which is why byte()
            // fetches it.
            m_position += static_cast<const char*>(found) - from + 1;
            quint8 code = byte();
            while (code == 0xFF)
                code = byte();
            // FF 00 is a data byte and FF D0 to FF D7 are restarts inside the scan, so the search
            // goes on; FF DA, for instance, ends it.
            if (code != 0 && !isRestart(code))
                return code;
        }
    }

    // The code of the marker that must come next, after any fill bytes.
    quint8 marker()
    {
        if (byte() != 0xFF)
            throw NotHandled("data where a marker belongs");
        quint8 code = byte();
        while (code == 0xFF)
            code = byte();
        return code;
    }

private:
    // Overwrites the chunk, so it may run only when every byte in it has been used. A read error
    // and the end of the file are treated alike.
    void refill()
    {
        const qint64 read = m_file.read(m_chunk.data(), qint64(m_chunk.size()));
        if (read <= 0)
            throw NotHandled("the file ends early");
        m_position = 0;
        m_end = read;
    }

    QFile& m_file;
    std::vector<char> m_chunk;
    qint64 m_position = 0;
    qint64 m_end = 0;
};

// Bits of a scan's entropy-coded data, most significant first, with stuffed zero bytes removed.
class EntropyBits {
public:
    // Shares the input with the marker parser: bytes are taken one at a time as bits are needed,
    // so nothing beyond the current byte is consumed in advance.
    explicit EntropyBits(ChunkedInput& input) : m_input(input) {}

    int bit()
    {
        if (m_left == 0) {
            const quint8 value = m_input.byte();
            // FF 00 stands for the data byte FF. Any other code after FF is a marker, which means
            // the scan has fewer bits than its blocks need.
            if (value == 0xFF) {
                quint8 next = m_input.byte();
                while (next == 0xFF)
                    next = m_input.byte();
                if (next != 0)
                    throw NotHandled("a scan's data ends early");
            }
            m_byte = value;
            m_left = 8;
        }
        --m_left;
        return (m_byte >> m_left) & 1;
    }

    int bits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    // The rest of the byte is padding; restart marker `number` modulo 8 follows.
    void restart(int number)
    {
        m_left = 0;
        if (m_input.marker() != kRst0 + number % 8)
            throw NotHandled("a restart marker is missing");
    }

    // After a scan's last block: the marker that follows its data.
    quint8 finish()
    {
        // Clearing the leftover bits also makes the next scan start on a fresh byte.
        m_left = 0;
        return m_input.skipToMarker();
    }

private:
    ChunkedInput& m_input;
    quint8 m_byte = 0;
    int m_left = 0;
};

// A canonical Huffman table as the decoding procedure of the JPEG standard reads it.
class HuffmanTable {
public:
    HuffmanTable() = default;

    // Codes of one length are consecutive, and the first code of the next length is the following
    // number with a zero bit appended. With one code of length 2 and two of length 3, the codes
    // are 00, 010 and 011, so length 3 has first code 2, last code 3 and first index 1.
    HuffmanTable(const std::array<int, 17>& counts, const std::vector<quint8>& symbols) : m_symbols(symbols)
    {
        int code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            m_firstIndex[length] = index;
            m_firstCode[length] = code;
            code += counts[length];
            index += counts[length];
            // With no codes of this length, -1 makes the comparison in decode fail for every code.
            m_lastCode[length] = counts[length] > 0 ? code - 1 : -1;
            // Checked before the shift: at most 2 codes fit in one bit, 4 in two, and so on, less
            // those used up by shorter codes.
            if (code > (1 << length))
                throw NotHandled("a Huffman table has more codes than fit");
            code <<= 1;
        }
    }

    // A table sent with no symbols counts as missing, as does a slot never filled.
    bool defined() const { return !m_symbols.empty(); }

    // Lengthens the code bit by bit until it is no greater than the last code of its length. In
    // the constructor's example, bits 011 fail at lengths 1 and 2, then match 3 at length 3 and
    // give symbol 1 + 3 - 2 = 2, counted from zero.
    int decode(EntropyBits& bits) const
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            code = (code << 1) | bits.bit();
            if (code <= m_lastCode[length])
                return m_symbols[size_t(m_firstIndex[length] + code - m_firstCode[length])];
        }
        throw NotHandled("a Huffman code is not in its table");
    }

private:
    std::vector<quint8> m_symbols;
    std::array<int, 17> m_firstIndex{};
    std::array<int, 17> m_firstCode{};
    std::array<int, 17> m_lastCode{};
};

// One colour plane and what is known of its DC values. The frame header sets the geometry, and
// scans then update the values, `started` and `lowBit`.
struct Component {
    int id = 0;
    int horizontal = 1;
    int vertical = 1;
    int quantTable = 0;
    int quantizer = -1; // the DC quantizer, taken when the component's first scan starts
    int blocksWide = 0; // blocks holding picture
    int blocksHigh = 0;
    // The row stride of `dc`. It can exceed blocksWide because interleaved scans also code the
    // padding blocks that fill the last MCU.
    int gridWide = 0; // blocks per row kept, whole MCUs
    // Row by row, not yet multiplied by the quantizer, but already shifted to their final bit
    // position; bits below `lowBit` are zero.
    std::vector<qint16> dc;
    bool started = false;
    int lowBit = 0; // the lowest bit of the DC values known so far

    bool complete() const { return started && lowBit == 0; }
};

// A scan header after checking. `tables` runs parallel to `components` and holds DC table indexes.
// The pointers reach into DcReader's component list, which must not be resized after the frame is
// read.
struct Scan {
    std::vector<Component*> components;
    std::vector<int> tables;
    bool dc = false;
    bool refinement = false;
    int lowBit = 0;
};

class DcReader {
public:
    // m_bits refers to m_input, so a copied DcReader would still take its bits from the original's
    // input.
    explicit DcReader(QFile& file) : m_input(file), m_bits(m_input) {}

    // `code` is always a marker already consumed from the input. A segment is followed directly by
    // the next marker, while a scan is followed by entropy-coded data that must be passed over to
    // find it.
    vips::VImage read()
    {
        if (m_input.byte() != 0xFF || m_input.byte() != kSoi)
            throw NotHandled("not a JPEG");
        quint8 code = m_input.marker();
        for (;;) {
            if (code == kSos) {
                const Scan scan = readScan();
                if (!scan.dc) {
                    // An AC scan's header has been checked, but its data is skipped undecoded.
                    code = m_input.skipToMarker();
                    continue;
                }
                decodeScan(scan);
                // Stops at the scan that completes the last component, so the rest of the file is
                // not read.
                if (std::all_of(m_components.begin(), m_components.end(), [](const Component& c) { return c.complete(); }))
                    return picture();
                code = m_bits.finish();
                continue;
            }
            readSegment(code);
            code = m_input.marker();
        }
    }

private:
    // The stored length counts its own two bytes, so what is returned is the number of bytes still
    // to read.
    int segmentLength()
    {
        const int length = m_input.word();
        if (length < 2)
            throw NotHandled("a segment length is too small");
        return length - 2;
    }

    // Each handled segment must be consumed to its exact end, because read() expects a marker
    // right after it.
    void readSegment(quint8 code)
    {
        switch (code) {
        case kSof2:
            readFrame();
            return;
        case kDht:
            readHuffmanTables();
            return;
        case kDqt:
            readQuantTables();
            return;
        case kDri:
            if (segmentLength() != 2)
                throw NotHandled("a restart interval segment of the wrong length");
            m_restartInterval = m_input.word();
            return;
        case kEoi:
            throw NotHandled("the picture ends before its DC values are complete");
        default:
            break;
        }
        if (code >= kApp0 && code <= kApp15) {
            readApplicationSegment(code);
            return;
        }
        if (code == kCom) {
            m_input.skip(segmentLength());
            return;
        }
        // Other frame kinds, arithmetic coding, DNL, hierarchical markers, stray markers.
        throw NotHandled("not a progressive Huffman-coded JPEG");
    }

    void readApplicationSegment(quint8 code)
    {
        const int length = segmentLength();
        // Twelve bytes reach just as far as the last Adobe field needed. A JFIF segment of 14
        // bytes gives 12 here and skips 2.
        std::array<char, 12> head{};
        const int headLength = std::min(length, int(head.size()));
        for (int i = 0; i < headLength; ++i)
            head[size_t(i)] = char(m_input.byte());
        m_input.skip(length - headLength);
        if (code == kApp0 && headLength >= 5 && std::memcmp(head.data(), "JFIF\0", 5) == 0)
            m_jfif = true;
        // Byte 11 follows the name (5 bytes) and three two-byte fields, and holds the colour
        // transform.
        if (code == kApp14 && headLength == 12 && std::memcmp(head.data(), "Adobe", 5) == 0)
            m_adobeTransform = quint8(head[11]);
    }

    void readFrame()
    {
        // A second frame would resize the component list that scans point into and discard its
        // values.
        if (!m_components.empty())
            throw NotHandled("a second frame");
        const int length = segmentLength();
        const int precision = m_input.byte();
        m_height = m_input.word();
        m_width = m_input.word();
        const int count = m_input.byte();
        if (precision != 8)
            throw NotHandled("samples of other than 8 bits");
        if (count != 1 && count != kMaxComponents)
            throw NotHandled("neither one component nor three");
        // Precision, height, width and count take 1 + 2 + 2 + 1 = 6 bytes, and each component
        // takes 3.
        if (length != 6 + 3 * count)
            throw NotHandled("a frame segment of the wrong length");
        if (m_width == 0 || m_height == 0)
            throw NotHandled("no width or height in the frame");
        // Checked before any block storage is allocated from these sizes.
        if (qint64(m_width) * m_height > kMaxDecodablePixels)
            throw NotHandled("too many pixels");
        m_components.resize(size_t(count));
        for (Component& component : m_components) {
            component.id = m_input.byte();
            const int sampling = m_input.byte();
            component.horizontal = sampling >> 4;
            component.vertical = sampling & 15;
            component.quantTable = m_input.byte();
            if (component.horizontal < 1 || component.horizontal > kMaxSamplingFactor || component.vertical < 1
                || component.vertical > kMaxSamplingFactor || component.quantTable >= kTables)
                throw NotHandled("a component's sampling or table is out of range");
            if (std::count_if(m_components.begin(), m_components.end(),
                              [&](const Component& other) { return other.id == component.id; })
                > 1)
                throw NotHandled("two components with one id");
        }
        for (const Component& component : m_components) {
            m_maxHorizontal = std::max(m_maxHorizontal, component.horizontal);
            m_maxVertical = std::max(m_maxVertical, component.vertical);
        }
        // An MCU covers 8 × 8 pixels times the largest sampling factors. For 100 × 60 pixels with
        // luma 2 × 2 and chroma 1 × 1 that is 16 × 16, so 7 × 4 MCUs. Luma then has 13 × 8 blocks
        // of picture in rows of 14, and chroma has 7 × 4 in rows of 7.
        const int mcusWide = ceilDiv(m_width, 8 * m_maxHorizontal);
        const int mcusHigh = ceilDiv(m_height, 8 * m_maxVertical);
        for (Component& component : m_components) {
            // sampleRow divides the largest factor by the component's own and needs a whole
            // number.
            if (m_maxHorizontal % component.horizontal != 0 || m_maxVertical % component.vertical != 0)
                throw NotHandled("fractional sampling");
            component.blocksWide = ceilDiv(ceilDiv(qint64(m_width) * component.horizontal, m_maxHorizontal), 8);
            component.blocksHigh = ceilDiv(ceilDiv(qint64(m_height) * component.vertical, m_maxVertical), 8);
            component.gridWide = mcusWide * component.horizontal;
            component.dc.assign(size_t(component.gridWide) * size_t(mcusHigh * component.vertical), 0);
        }
    }

    // A table's first byte: its class or precision in the high half, its index in the low one.
    std::pair<int, int> tableKind()
    {
        const int kind = m_input.byte();
        return {kind >> 4, kind & 15};
    }

    void readHuffmanTables()
    {
        int left = segmentLength();
        while (left > 0) {
            const auto [tableClass, index] = tableKind();
            // A table starts with 17 bytes: the kind and the number of codes for each of 16
            // lengths.
            if (tableClass > 1 || index >= kTables || left < 17)
                throw NotHandled("a Huffman table is malformed");
            std::array<int, 17> counts{};
            int total = 0;
            for (int length = 1; length <= 16; ++length) {
                counts[size_t(length)] = m_input.byte();
                total += counts[size_t(length)];
            }
            left -= 17;
            if (total > 256 || total > left)
                throw NotHandled("a Huffman table is malformed");
            left -= total;
            if (tableClass == 1) { // AC coefficients are never decoded here
                m_input.skip(total);
                continue;
            }
            // DC symbols are categories. Bounding them here, as the table is read, keeps a bad one
            // from reaching the bit reader.
            std::vector<quint8> symbols(static_cast<size_t>(total));
            for (quint8& symbol : symbols) {
                symbol = m_input.byte();
                if (symbol > kMaxDcCategory)
                    throw NotHandled("a DC Huffman table is malformed");
            }
            m_dcTables[size_t(index)] = HuffmanTable(counts, symbols);
        }
    }

    void readQuantTables()
    {
        int left = segmentLength();
        while (left > 0) {
            const auto [precision, index] = tableKind();
            // The kind byte plus 64 entries of one or two bytes: 65 or 129.
            const int size = 1 + 64 * (precision + 1);
            if (precision > 1 || index >= kTables || left < size)
                throw NotHandled("a quantization table is malformed");
            // The DC entry comes first in a table, so the other 63 are skipped: 63 bytes at 8
            // bits, 126 at 16.
            m_quantizers[size_t(index)] = precision == 0 ? m_input.byte() : m_input.word();
            m_input.skip(size - 1 - (precision + 1));
            left -= size;
        }
    }

    // Reads and checks a scan header, and for a DC scan also advances the state of its components.
    // The input is left at the first byte of the scan's data.
    Scan readScan()
    {
        if (m_components.empty())
            throw NotHandled("a scan before the frame");
        const int length = segmentLength();
        const int count = m_input.byte();
        if (count < 1 || count > int(m_components.size()) || length != 4 + 2 * count)
            throw NotHandled("a scan header is malformed");
        Scan scan;
        for (int i = 0; i < count; ++i) {
            const int id = m_input.byte();
            const int tables = m_input.byte();
            const auto found = std::find_if(m_components.begin(), m_components.end(),
                                            [&](const Component& c) { return c.id == id; });
            if (found == m_components.end() || std::find(scan.components.begin(), scan.components.end(), &*found)
                                                   != scan.components.end())
                throw NotHandled("a scan names an unknown component or one twice");
            scan.components.push_back(&*found);
            // The low half selects the AC table, which is not needed.
            scan.tables.push_back(tables >> 4);
        }
        const int start = m_input.byte();
        const int end = m_input.byte();
        const int approximation = m_input.byte();
        const int highBit = approximation >> 4;
        scan.lowBit = approximation & 15;
        // In a progressive file a scan covers either DC alone or a band of AC terms, and an AC
        // scan has just one component.
        if (start > end || end > 63 || highBit > kMaxSuccessiveBit || scan.lowBit > kMaxSuccessiveBit
            || (start == 0 && end != 0) || (start > 0 && count != 1))
            throw NotHandled("a scan's spectral or bit range is malformed");
        // Taken for AC scans too, because a later table may replace the one in the same slot.
        for (Component* component : scan.components)
            latchQuantizer(*component);
        scan.dc = start == 0;
        scan.refinement = highBit != 0;
        if (!scan.dc)
            return scan;
        for (size_t i = 0; i < scan.components.size(); ++i) {
            Component& component = *scan.components[i];
            // Each refinement adds exactly one bit below those known. A first scan with low bit 1
            // must be followed by one going from 1 to 0, after which the component is complete.
            // Refinement bits are raw, so no Huffman table is required.
            if (scan.refinement) {
                if (!component.started || highBit != component.lowBit || scan.lowBit != highBit - 1)
                    throw NotHandled("a DC refinement out of order");
            } else if (component.started || scan.tables[i] >= kTables || !m_dcTables[size_t(scan.tables[i])].defined()) {
                throw NotHandled("a DC scan repeated or without its Huffman table");
            }
            // Set before the data is decoded, so complete() is meaningful only once decodeScan has
            // returned.
            component.started = true;
            component.lowBit = scan.lowBit;
        }
        return scan;
    }

    void latchQuantizer(Component& component)
    {
        if (component.quantizer >= 0)
            return;
        component.quantizer = m_quantizers[size_t(component.quantTable)];
        if (component.quantizer < 0)
            throw NotHandled("a quantization table is missing");
    }

    void decodeScan(const Scan& scan)
    {
        // One running DC prediction for each place in the scan, starting from zero in every scan.
        std::array<int, kMaxComponents> predictions{};
        int units = 0;
        int restarts = 0;
        // One MCU of a non-interleaved scan is one block in the component's own raster.
        const auto nextUnit = [&] {
            // Tested before a unit rather than after it, so no marker is expected once the last
            // unit is done. Predictions restart from zero at each marker.
            if (m_restartInterval > 0 && units > 0 && units % m_restartInterval == 0) {
                m_bits.restart(restarts++);
                predictions.fill(0);
            }
            ++units;
        };
        const auto block = [&](size_t i, int row, int column) {
            Component& component = *scan.components[i];
            qint16& value = component.dc[size_t(row) * size_t(component.gridWide) + size_t(column)];
            // The bit joins a place that is still zero. This also holds for negative values in
            // two's complement: -8 with a 1 at bit 2 becomes -4.
            if (scan.refinement)
                value = qint16(value | (m_bits.bit() << scan.lowBit));
            else
                value = firstValue(m_dcTables[size_t(scan.tables[i])], predictions[i], scan.lowBit);
        };
        if (scan.components.size() == 1) {
            const Component& component = *scan.components.front();
            // A scan of one component leaves out the padding blocks: 13 per row in the 100-pixel
            // example, although the rows are 14 apart.
            for (int row = 0; row < component.blocksHigh; ++row) {
                for (int column = 0; column < component.blocksWide; ++column) {
                    nextUnit();
                    block(0, row, column);
                }
            }
            return;
        }
        const int mcusWide = ceilDiv(m_width, 8 * m_maxHorizontal);
        const int mcusHigh = ceilDiv(m_height, 8 * m_maxVertical);
        for (int mcuRow = 0; mcuRow < mcusHigh; ++mcuRow) {
            for (int mcuColumn = 0; mcuColumn < mcusWide; ++mcuColumn) {
                nextUnit();
                for (size_t i = 0; i < scan.components.size(); ++i) {
                    const Component& component = *scan.components[i];
                    // Every block of the MCU is decoded, padding included, since its bits are in
                    // the stream and later predictions build on it.
                    for (int v = 0; v < component.vertical; ++v) {
                        for (int h = 0; h < component.horizontal; ++h)
                            block(i, mcuRow * component.vertical + v, mcuColumn * component.horizontal + h);
                    }
                }
            }
        }
    }

    // Decodes a difference, adds it to the prediction and returns the value shifted to its bit
    // position. The prediction itself stays unshifted.
    qint16 firstValue(const HuffmanTable& table, int& prediction, int lowBit)
    {
        const int category = table.decode(m_bits);
        if (category > kMaxDcCategory)
            throw NotHandled("a DC difference out of range");
        int difference = 0;
        if (category > 0) {
            difference = m_bits.bits(category);
            // A leading 0 bit marks a negative difference. In category 3, bits 101 give 5, while
            // bits 010 give 2 - 7 = -5.
            if (difference < (1 << (category - 1)))
                difference -= (1 << category) - 1;
        }
        prediction += difference;
        const int value = prediction * (1 << lowBit);
        if (value < -32768 || value > 32767)
            throw NotHandled("a DC value out of range");
        return qint16(value);
    }

    // The block averages as samples, each component brought to one value per output pixel.
    std::vector<quint8> sampleRow(const Component& component, int row, int width) const
    {
        const int horizontal = m_maxHorizontal / component.horizontal;
        const int vertical = m_maxVertical / component.vertical;
        const auto level = [&](int blockRow, int blockColumn) {
            // A DC coefficient is eight times the block's mean, measured from 128. A value of 50
            // with quantizer 16 gives 800, then (804 >> 3) + 128 = 228.
            const qint64 dequantized =
                qint64(component.dc[size_t(blockRow) * size_t(component.gridWide) + size_t(blockColumn)])
                * component.quantizer;
            return double(std::clamp<qint64>(((dequantized + 4) >> 3) + 128, 0, 255));
        };
        // Where both factors are even the decoder scales such a component's inverse DCT up, which
        // takes in its lowest AC terms too: interpolating between block centres comes closest to
        // that. Otherwise it repeats each block's value, as here.
        const bool interpolated = horizontal % 2 == 0 && vertical % 2 == 0;
        const auto position = [&](int at, int factor, int blocks) {
            // Interpolation maps pixel centres to block centres: with factor 2, pixels 0, 1 and 2
            // fall at 0 (clamped from -0.25), 0.25 and 0.75. Without it, pixels 2 and 3 both take
            // block 1.
            return interpolated ? std::clamp((at + 0.5) / factor - 0.5, 0.0, double(blocks - 1))
                                : double(std::min(at / factor, blocks - 1));
        };
        const double y = position(row, vertical, component.blocksHigh);
        const int top = int(y);
        // At the last row or column both neighbours are the same block, so no read goes past the
        // picture.
        const int bottom = std::min(top + 1, component.blocksHigh - 1);
        const double down = y - top;
        std::vector<quint8> samples(static_cast<size_t>(width));
        for (int column = 0; column < width; ++column) {
            const double x = position(column, horizontal, component.blocksWide);
            const int left = int(x);
            const int right = std::min(left + 1, component.blocksWide - 1);
            const double across = x - left;
            const double upper = level(top, left) * (1 - across) + level(top, right) * across;
            const double lower = level(bottom, left) * (1 - across) + level(bottom, right) * across;
            samples[size_t(column)] = quint8(std::lround(upper * (1 - down) + lower * down));
        }
        return samples;
    }

    bool storedAsRgb() const
    {
        // A JFIF segment settles the question as YCbCr; next comes Adobe's transform, where 0
        // means no conversion, and last the component ids. Call it only with three components.
        if (m_jfif)
            return false;
        if (m_adobeTransform >= 0)
            return m_adobeTransform == 0;
        return m_components[0].id == 'R' && m_components[1].id == 'G' && m_components[2].id == 'B';
    }

    vips::VImage picture() const
    {
        // Rounded down, as libvips' JPEG loader shrinks: a partial last block is left out.
        const int width = std::max(1, m_width / 8);
        // At least one pixel remains for pictures under 8 pixels; 100 × 60 gives 12 × 7.
        const int height = std::max(1, m_height / 8);
        const int bands = int(m_components.size());
        const bool convert = bands == kMaxComponents && !storedAsRgb();
        std::vector<quint8> pixels(size_t(width) * size_t(height) * size_t(bands));
        for (int row = 0; row < height; ++row) {
            quint8* out = pixels.data() + size_t(row) * size_t(width) * size_t(bands);
            std::array<std::vector<quint8>, kMaxComponents> samples;
            for (int band = 0; band < bands; ++band)
                samples[size_t(band)] = sampleRow(m_components[size_t(band)], row, width);
            for (int column = 0; column < width; ++column) {
                for (int band = 0; band < bands; ++band)
                    out[column * bands + band] = samples[size_t(band)][size_t(column)];
                if (convert)
                    toRgb(out + column * bands);
            }
        }
        // libvips does not copy this memory, and `pixels` dies with this function, so the final
        // copy_memory is what makes the returned image valid.
        const vips::VImage image = vips::VImage::new_from_memory(pixels.data(), pixels.size(), width, height, bands,
                                                                 VIPS_FORMAT_UCHAR);
        return image
            .copy(vips::VImage::option()->set("interpretation",
                                              bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB))
            .copy_memory();
    }

    // JFIF's YCbCr to RGB, in the fixed-point form decoders use.
    static void toRgb(quint8* pixel)
    {
        constexpr int kShift = 16;
        constexpr int kHalf = 1 << (kShift - 1);
        constexpr auto fixed = [](double factor) { return int(factor * (1 << kShift) + 0.5); };
        // All three samples are read before the first is overwritten in place.
        const int luma = pixel[0];
        const int blue = pixel[1] - 128;
        const int red = pixel[2] - 128;
        // Half a unit is added before the shift to round. Luma 100 with a red difference of 50
        // gives 100 + 70 = 170.
        pixel[0] = quint8(std::clamp(luma + ((fixed(1.40200) * red + kHalf) >> kShift), 0, 255));
        pixel[1] = quint8(std::clamp(luma + ((-fixed(0.34414) * blue - fixed(0.71414) * red + kHalf) >> kShift), 0, 255));
        pixel[2] = quint8(std::clamp(luma + ((fixed(1.77200) * blue + kHalf) >> kShift), 0, 255));
    }

    ChunkedInput m_input;
    EntropyBits m_bits;
    std::vector<Component> m_components;
    std::array<HuffmanTable, kTables> m_dcTables;
    // -1 means not yet defined, which no value read from a table can be.
    std::array<int, kTables> m_quantizers{-1, -1, -1, -1};
    // Counted in MCUs, or in blocks for a scan of one component; 0 means no restart markers.
    int m_restartInterval = 0;
    int m_width = 0;
    int m_height = 0;
    int m_maxHorizontal = 1;
    int m_maxVertical = 1;
    bool m_jfif = false;
    // -1 until an Adobe segment is seen.
    int m_adobeTransform = -1;
};

} // namespace

std::optional<vips::VImage> jpegDcImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        // The image owns its pixels, so the file may close on return. Errors from libvips are not
        // caught here and pass to the caller.
        return DcReader(file).read();
    } catch (const NotHandled& reason) {
        qCDebug(lcImages).noquote() << "🖼️ Not read from its DC values:" << path << reason.what();
        return std::nullopt;
    }
}

} // namespace kv::core::images
