/*
 * Checks the making of album PDFs at three levels: the conversion of single images, the drawing of
 * a document, and whole generations that download pages, store the file and update the album.
 * Finished PDFs are read back into pages, texts, fonts and image data, so most checks look at the
 * document and not at how it was drawn. Whole generations get their pauses passed in, from a
 * recorder or a virtual clock, which lets a test see them or stop in one. Many tests end by
 * looking for files or run folders left behind, on success and on failure.
 */
#include "album_fixture.h"

#include "core/errors/app_exception.h"
#include "core/services/pdf_generation_service.h"
#include "core/utils/temporary_folders.h"
#include "core/utils/temporary_items.h"
#include "core/utils/worker.h"
#include "pdf_reading.h"
#include "test_wait.h"
#include "virtual_clock.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cmath>

namespace kv::test {
namespace {

using core::PdfGenerationService;
using namespace std::chrono_literals;

// A failed ASSERT in here returns only from this helper and not from the test. Callers that go on
// to index the pages therefore check the count once more themselves.
void expectSizes(const QList<PdfPage>& pages, const QList<QSizeF>& expected)
{
    ASSERT_EQ(pages.size(), expected.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The writer keeps sizes in single precision: 631.4175 is stored as 631.41748.
        EXPECT_NEAR(pages[i].size.width(), expected[i].width(), 1e-4) << "page " << i;
        EXPECT_NEAR(pages[i].size.height(), expected[i].height(), 1e-4) << "page " << i;
    }
}

// Standard fonts are expected by name alone, without an embedded font file.
const PdfFont kHelvetica{QStringLiteral("Helvetica"), QStringLiteral("Type1"), false};
const PdfFont kHelveticaBold{QStringLiteral("Helvetica-Bold"), QStringLiteral("Type1"), false};

// Text objects each set in `font` alone.
QList<QList<PdfFont>> setIn(const QList<PdfFont>& fonts)
{
    QList<QList<PdfFont>> each;
    for (const PdfFont& font : fonts)
        each.append({font});
    return each;
}

// An embedded subset carries a tag before a plus sign, as in ABCDEF+Name. Taking the last section
// drops the tag, which may change from one document to the next, and leaves names without a plus
// as they are.
QStringList baseFonts(const QList<PdfFont>& fonts)
{
    QStringList names;
    for (const PdfFont& font : fonts)
        names << font.baseFont.section(QLatin1Char('+'), -1) + (font.embedded ? QStringLiteral(" embedded") : QString());
    return names;
}

QStringList leftoverRunFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("kavisto-album-pdf-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

TEST(PdfImages, ShrinkToAThousandAndReencode)
{
    QTemporaryDir work;
    struct Case {
        QSize picture;
        QSize encoded;
        double pageHeight;
    };
    // The longer side is brought to 1000: 3000 * 1000 / 4000 = 750, and 500 / 3 = 166.7 gives 167.
    // Smaller pictures are not enlarged. The page height is 841.89 * height / width, so 1000x750
    // gives 631.4175, held between 400 and 1200: 333x1000 would need about 2528 and gets 1200,
    // 1000x167 about 141 and gets 400.
    const Case cases[] = {
        {{4000, 3000}, {1000, 750}, 631.4175},
        {{1000, 3000}, {333, 1000}, 1200},
        {{3000, 500}, {1000, 167}, 400},
        {{1000, 1000}, {1000, 1000}, 841.89},
        {{640, 480}, {640, 480}, 631.4175},
    };
    for (const Case& c : cases) {
        const QByteArray source = pictureBytes(c.picture, "PNG");
        const core::PdfPageImage image = PdfGenerationService::processImage(source, work.path());
        EXPECT_EQ(QSize(image.width, image.height), c.encoded);
        EXPECT_EQ(QSize(image.originalWidth, image.originalHeight), c.picture);
        // FF D8 are the bytes a JPEG begins with, although the source was a PNG.
        EXPECT_TRUE(image.jpeg.startsWith("\xFF\xD8"));
        EXPECT_EQ(QImage::fromData(image.jpeg).size(), c.encoded);
        EXPECT_NEAR(PdfGenerationService::imagePageHeight(image.width, image.height), c.pageHeight, 0.001);
    }
    try {
        PdfGenerationService::processImage("not a picture", work.path());
        FAIL() << "undecodable bytes were accepted";
    } catch (const core::AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Failed to process image: Exception: Failed to decode image"));
    }
    // Covers the successful conversions and the failed one: neither leaves a file in the work
    // folder.
    EXPECT_TRUE(QDir(work.path()).isEmpty());
}

TEST(PdfDates, CoverDateText)
{
    // Day and month are written without leading zeros, day first, while hours and minutes keep two
    // digits.
    EXPECT_EQ(PdfGenerationService::formatDate(QDateTime(QDate(2025, 3, 7), QTime(9, 5))), QStringLiteral("7/3/2025 at 09:05"));
    EXPECT_EQ(PdfGenerationService::formatDate(QDateTime(QDate(2024, 12, 31), QTime(23, 59))),
              QStringLiteral("31/12/2024 at 23:59"));
}

TEST(PdfPages, CoverWithoutDescriptionAndAPageWithoutItsImage)
{
    const core::AlbumPdfContent album{.albumId = QStringLiteral("x"), .name = QStringLiteral("Summer"),
                                      .description = QString(), .pages = {{QStringLiteral("p"), QStringLiteral("u"), 1}}};
    // The album lists one page but the image table is empty, so that page is drawn as an error
    // page, 300 high. The description is present but empty and is treated like none: the cover has
    // three texts instead of four.
    const QList<PdfPage> pages =
        readPdfPages(PdfGenerationService::buildPdf(album, {}, QDateTime(QDate(2025, 3, 7), QTime(9, 5))));
    expectSizes(pages, {{841.89, 400}, {841.89, 300}});
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].texts, QStringList({"Summer", "Digital Album - 1 Pages", "Generated on 7/3/2025 at 09:05"}));
    EXPECT_EQ(pages[1].texts, QStringList({"Page 1 - Image Error", "Failed to load image"}));
}

TEST(PdfPages, TextTheStandardFontsCannotShowIsSetInEmbeddedFontsThatHaveItsCharacters)
{
    struct Case {
        QString name;
        QStringList fonts;
    };
    // The accented Latin letters of the first name are within what the standard font can show, so
    // nothing is embedded for it. The other names need embedded fonts, and the last one needs two
    // within a single line of text.
    const Case cases[] = {
        {QStringLiteral("Été à Zürich"), {QStringLiteral("Helvetica-Bold")}},
        {QStringLiteral("Wesele Łucji i Pawła"), {QStringLiteral("Roboto-Bold,Bold embedded")}},
        {QStringLiteral("Γάμος στην Αθήνα"), {QStringLiteral("Roboto-Bold,Bold embedded")}},
        {QStringLiteral("Свадьба в Москве"), {QStringLiteral("Roboto-Bold,Bold embedded")}},
        // Roboto has no Chinese; the CJK font has no Latin digits.
        {QStringLiteral("婚礼相册 2025"),
         {QStringLiteral("WenQuanYiZenHei embedded"), QStringLiteral("Roboto-Bold,Bold embedded")}},
    };
    for (const Case& c : cases) {
        const core::AlbumPdfContent album{.albumId = QStringLiteral("x"), .name = c.name,
                                          .description = QStringLiteral("Beach day"),
                                          .pages = {{QStringLiteral("p"), QStringLiteral("u"), 1}}};
        const PdfFile file = readPdf(PdfGenerationService::buildPdf(album, {}, QDateTime(QDate(2025, 3, 7), QTime(9, 5))));
        ASSERT_EQ(file.pages.size(), 2);
        const PdfPage& cover = file.pages[0];
        // One text each for the name, the description, the page count and the date. The count must
        // hold before the entries are read by index.
        ASSERT_EQ(cover.texts.size(), 4) << c.name.toStdString();
        // Every character drawn with a glyph of its own.
        EXPECT_EQ(cover.texts[0], c.name);
        EXPECT_EQ(baseFonts(cover.textFonts[0]), c.fonts) << c.name.toStdString();
        // An embedded font only for the text that needs one; the rest stays in Helvetica.
        EXPECT_EQ(cover.textFonts.mid(1), setIn({kHelvetica, kHelvetica, kHelvetica}));
        EXPECT_EQ(file.version, QStringLiteral("1.4"));
    }
}

TEST(PdfPages, AnImageTheWriterCannotReadFailsTheDocumentClearly)
{
    const core::AlbumPdfContent album{.albumId = QStringLiteral("x"), .name = QStringLiteral("Summer"),
                                      .description = std::nullopt,
                                      .pages = {{QStringLiteral("p"), QStringLiteral("u"), 1}}};
    // The image is put together by hand, because processImage would already refuse such bytes. It
    // has the first two bytes of a JPEG and a plausible size, so the fault only comes to light
    // when the writer reads the data.
    core::PdfPageImage broken;
    broken.jpeg = QByteArray("\xFF\xD8 not a JPEG after all");
    broken.width = 640;
    broken.height = 480;
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("album.pdf"));
    try {
        PdfGenerationService::writePdf(album, {{QStringLiteral("p"), broken}}, QDateTime::currentDateTime(), path);
        FAIL() << "a broken image made a PDF";
    } catch (const core::AppException& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Isolate PDF generation failed: Exception: The PDF writer failed while reading a page image")))
            << error.message().toStdString();
    }
    // A failed write must not leave a partial document at the target path.
    EXPECT_FALSE(QFile::exists(path));
}

// Points the temporary folder of this process at a fresh one for the test's time, so what a run
// leaves behind shows without other test processes' runs in the way.
class OwnTempFolder {
public:
    // The members are initialised before this body runs, so the fresh folder is still created
    // under the old temporary folder and only then does TMPDIR point to it.
    OwnTempFolder() : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_folder.path().toUtf8()); }
    // The variable is set back before the members are destroyed, so the process no longer points
    // to the folder when it is deleted.
    ~OwnTempFolder() { qputenv("TMPDIR", m_saved); }
    // What runs left there. The lock file of this running program, which it holds until it ends,
    // is no run's.
    QStringList entries() const
    {
        QStringList names = QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Leaves out the lock file by its prefix, as it would otherwise count as something a run
        // left behind and fail the checks for an empty folder.
        names.removeIf([](const QString& name) { return name.startsWith(QLatin1String(core::kInstanceLockPrefix)); });
        return names;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
};

TEST(PdfPages, WrittenFileHoldsTheBuiltPdf)
{
    QTemporaryDir work;
    const core::AlbumPdfContent album{.albumId = QStringLiteral("x"), .name = QStringLiteral("Summer"),
                                      .description = QStringLiteral("Beach day"),
                                      .pages = {{QStringLiteral("p"), QStringLiteral("u"), 1}}};
    // A real conversion supplies the image, so the page gets the height 841.89 * 480 / 640 =
    // 631.4175 that is checked below.
    core::PdfPageImage image = PdfGenerationService::processImage(pictureBytes({640, 480}), work.path());
    const QHash<QString, core::PdfPageImage> images{{QStringLiteral("p"), image}};
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5));
    const QString path = work.filePath(QStringLiteral("album.pdf"));
    PdfGenerationService::writePdf(album, images, at, path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<PdfPage> pages = readPdfPages(written.readAll());
    expectSizes(pages, {{841.89, 400}, {841.89, 631.4175}});
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].texts, QStringList({"Summer", "Beach day", "Digital Album - 1 Pages", "Generated on 7/3/2025 at 09:05"}));
    EXPECT_EQ(pages[1].texts, QStringList({"1"}));

    // An existing file is never overwritten, and a missing folder is an error.
    for (const QString& target : {path, work.filePath(QStringLiteral("gone/album.pdf"))}) {
        // The first target is the file written above, the second lies in a folder that does not
        // exist. Both must end in the same kind of error, and a write that gets through is stopped
        // by the FAIL.
        try {
            PdfGenerationService::writePdf(album, images, at, target);
            FAIL() << "wrote " << target.toStdString();
        } catch (const core::AppException& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot write the PDF: "))) << error.message().toStdString();
        }
    }
}

// Loads page images one at a time the way a generation does, on a worker thread, with one good
// picture and three sources that fail at different points: while decoding, at the size cap and at
// the server.
TEST_F(AlbumTest, PageImagesDownloadOnAWorkerAndLeaveNothingInTheRunFolder)
{
    const QString folder = albumFolder(QStringLiteral("loads"));
    const QString wide = stored(folder + QStringLiteral("pages/wide"), pictureBytes({4000, 3000}));
    const QString text = stored(folder + QStringLiteral("pages/text"), QByteArray("not a picture"));
    // One byte above the download cap, so the case would no longer fail if the comparison were off
    // by one.
    const QString huge = stored(folder + QStringLiteral("pages/huge"),
                                QByteArray(PdfGenerationService::kMaxDownloadBytes + 1, '\0'));
    // Stored first and then removed, which gives an address of the right form for this storage
    // that now answers 404.
    const QString gone = stored(folder + QStringLiteral("pages/gone"), pictureBytes({10, 10}));
    await(storage.refFromURL(gone).remove());

    struct Case {
        QString url;
        QSize encoded;
        QString error;
    };
    // An empty error text means that the image has to load. Both mix-ups are caught: a load where
    // an error was expected fails the first check in the try block, and an error where a load was
    // expected cannot equal the empty text.
    const Case cases[] = {
        {wide, {1000, 750}, {}},
        {text, {}, QStringLiteral("Failed to process image: Exception: Failed to decode image")},
        {huge, {}, QStringLiteral("Failed to download image: Exception: Image larger than 50 MiB")},
        {gone, {}, QStringLiteral("Failed to download image: Exception: Failed to download image: HTTP 404")},
    };
    QTemporaryDir work;
    for (const Case& c : cases) {
        try {
            // The address and the folder path are copied into the function, so the worker uses
            // strings of its own and not the loop's variables.
            const core::PdfPageImage image = await(core::onWorker(
                [url = c.url, path = work.path()] { return PdfGenerationService::loadPageImage(url, path); }));
            EXPECT_TRUE(c.error.isEmpty()) << "loaded, expected " << c.error.toStdString();
            EXPECT_EQ(QSize(image.width, image.height), c.encoded);
            EXPECT_EQ(QSize(image.originalWidth, image.originalHeight), QSize(4000, 3000));
            EXPECT_EQ(QImage::fromData(image.jpeg).size(), c.encoded);
        } catch (const core::AppException& error) {
            EXPECT_EQ(error.message(), c.error);
        }
        // Checked after each case, so a file left behind is reported with the address that caused
        // it.
        EXPECT_TRUE(QDir(work.path()).isEmpty()) << c.url.toStdString();
    }
}

// Takes a whole generation from stored pictures to the stored PDF. The five pages are given out of
// order and with gaps in their positions; one has lost its object and one points to a foreign
// address. Neither of these two may stop the document.
TEST_F(AlbumTest, PdfHasTheCoverThenPagesBySortedPositionWithErrorPages)
{
    const QString albumId = QStringLiteral("pdf-album");
    const QString folder = albumFolder(albumId);
    const QString wide = stored(folder + QStringLiteral("pages/wide"), pictureBytes({4000, 3000}));
    const QString tall = stored(folder + QStringLiteral("pages/tall"), pictureBytes({1000, 3000}));
    const QString band = stored(folder + QStringLiteral("pages/band"), pictureBytes({3000, 500}, "PNG"));
    const QString missing = stored(folder + QStringLiteral("pages/missing"), pictureBytes({10, 10}));
    await(storage.refFromURL(missing).remove());

    core::AlbumPdfContent album{.albumId = albumId, .name = QStringLiteral("Summer"),
                                .description = QStringLiteral("Beach day"), .pages = {}};
    // The positions only decide the order. The number printed on a page is its place in that
    // order, so c at position 7 is printed as 4 and e at position 9 as 5.
    album.pages = {{QStringLiteral("a"), wide, 3}, {QStringLiteral("b"), tall, 1}, {QStringLiteral("c"), band, 7},
                   {QStringLiteral("d"), missing, 2}, {QStringLiteral("e"), QStringLiteral("http://example.test/x.jpg"), 9}};
    const QString url = await(PdfGenerationService::generateAlbumPdf(album, projectId, pauses.sleep()));
    const QByteArray pdf = await(fetchBytes(url));
    const PdfFile file = readPdf(pdf);
    EXPECT_EQ(file.version, QStringLiteral("1.4"));
    // The document must not carry information entries, such as a title or the program that made
    // it.
    EXPECT_TRUE(file.infoKeys.isEmpty()) << file.infoKeys.join(QLatin1Char(' ')).toStdString();
    // Sorted: b(1) tall, d(2) 404, a(3) wide, c(7) band, e(9) refused address.
    const QList<PdfPage>& pages = file.pages;
    // The cover comes first, then tall at the upper limit of 1200, the error page for the lost
    // object at 300, wide at 841.89 * 0.75 = 631.4175, band at the lower limit of 400 and the
    // second error page at 300.
    expectSizes(pages, {{841.89, 400}, {841.89, 1200}, {841.89, 300}, {841.89, 631.4175}, {841.89, 400}, {841.89, 300}});
    ASSERT_EQ(pages.size(), 6);
    ASSERT_EQ(pages[0].texts.size(), 4);
    EXPECT_EQ(pages[0].texts.mid(0, 3), QStringList({"Summer", "Beach day", "Digital Album - 5 Pages"}));
    EXPECT_TRUE(pages[0].texts[3].startsWith(QStringLiteral("Generated on "))) << pages[0].texts[3].toStdString();
    EXPECT_EQ(pages[1].texts, QStringList({"1"}));
    EXPECT_EQ(pages[2].texts, QStringList({"Page 2 - Image Error", "Failed to load image"}));
    EXPECT_EQ(pages[3].texts, QStringList({"3"}));
    EXPECT_EQ(pages[4].texts, QStringList({"4"}));
    EXPECT_EQ(pages[5].texts, QStringList({"Page 5 - Image Error", "Failed to load image"}));
    // Each image page holds the page's quality-70 JPEG byte for byte; text is in the standard
    // fonts, not embedded.
    QTemporaryDir work;
    // The index counts from the cover at 0, so the tall picture is on page 1, the wide one on 3
    // and the band on 4; 2 and 5 are error pages without an image.
    const QList<std::pair<qsizetype, QByteArray>> sources{
        {1, pictureBytes({1000, 3000})}, {3, pictureBytes({4000, 3000})}, {4, pictureBytes({3000, 500}, "PNG")}};
    for (const auto& [index, source] : sources) {
        ASSERT_EQ(pages[index].images.size(), 1) << "page " << index;
        EXPECT_EQ(pages[index].images[0].filter, QStringLiteral("DCTDecode"));
        // Converting the same source again has to give identical bytes, so equality shows that the
        // writer embedded the JPEG without encoding it a second time.
        EXPECT_EQ(pages[index].images[0].data, PdfGenerationService::processImage(source, work.path()).jpeg)
            << "page " << index;
    }
    EXPECT_EQ(pages[0].textFonts, setIn({kHelveticaBold, kHelvetica, kHelvetica, kHelvetica}));
    EXPECT_EQ(pages[1].textFonts, setIn({kHelveticaBold}));
    EXPECT_EQ(pages[2].textFonts, setIn({kHelveticaBold, kHelvetica}));
    // Batches (a,b), (c,d), (e): pauses after the first and the third.
    EXPECT_EQ(pauses.waits(), std::vector<std::chrono::milliseconds>({100ms, 100ms}));
    EXPECT_TRUE(url.contains(QStringLiteral("album_")));
    // One generation stores one PDF.
    EXPECT_EQ(objectNames(folder).filter(QStringLiteral(".pdf")).size(), 1);
    const cloud::FullMetadata metadata = await(storage.refFromURL(url).getMetadata());
    EXPECT_EQ(metadata.contentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("type")), QStringLiteral("album_pdf"));
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("albumId")), albumId);
    EXPECT_TRUE(leftoverRunFolders().isEmpty());
}

// Another local server that answers every request with a picture and counts them.
class OtherLocalServer {
public:
    explicit OtherLocalServer(QByteArray picture)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, picture] {
            // Several connections may be waiting when the signal comes, so the loop takes them
            // until none is left. The count goes up at the connection itself, before a request is
            // read, so even an attempt that sends nothing is seen.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++requests;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, picture] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(picture.size()) + "\r\n\r\n" + picture);
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system choose a free one. If listening fails, port() stays 0, and the
        // test using this server checks for that.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    int requests = 0;

private:
    QTcpServer m_server;
};

TEST_F(AlbumTest, PdfFetchesPageImagesOnlyFromTheStoresOwnPort)
{
    const QString albumId = QStringLiteral("port-album");
    const QString own = stored(albumFolder(albumId) + QStringLiteral("pages/own"), pictureBytes({400, 300}));
    OtherLocalServer other(pictureBytes({400, 300}, "PNG"));
    ASSERT_NE(other.port(), 0);
    // Only the port changes; host and path stay those of a page that loads. The other server would
    // answer with a good picture too, so the port is the sole reason left for refusing the page.
    QString elsewhere = own;
    elsewhere.replace(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/")),
                      QStringLiteral("http://127.0.0.1:%1/").arg(other.port()));
    // Had the pattern not matched, both addresses would be the same and the refusal below would
    // not be tested.
    ASSERT_NE(elsewhere, own);

    const core::AlbumPdfContent album{.albumId = albumId, .name = QStringLiteral("Ports"), .description = std::nullopt,
                                      .pages = {{QStringLiteral("a"), own, 1}, {QStringLiteral("b"), elsewhere, 2}}};
    const QList<PdfPage> pages =
        readPdfPages(await(fetchBytes(await(PdfGenerationService::generateAlbumPdf(album, projectId, pauses.sleep())))));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[1].texts, QStringList({"1"}));
    EXPECT_EQ(pages[2].texts, QStringList({"Page 2 - Image Error", "Failed to load image"}));
    // An error page alone could also come from an answer that was fetched and then thrown away.
    // The count of 0 shows that the other server was never contacted.
    EXPECT_EQ(other.requests, 0);
}

// The exit code starts at -1, so a tool that could not be run does not pass for one that ended
// with 0.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a PDF tool of the machine (scripts/setup-deps.sh installs them); a missing tool fails the
// test.
ToolRun runTool(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        // ADD_FAILURE records the failure and goes on, because the fatal checks return without a
        // value and cannot be used in a function that returns one. The empty result then goes to
        // the caller.
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/setup-deps.sh installs it)";
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    // A tool gets two minutes. One that crashes has finished as well, which is why the exit status
    // is checked apart from the wait.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish: " << process.errorString().toStdString();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Removes white space from both sides of a comparison, since line wrapping puts breaks into the
// extracted text where the source has none. The text is taken by value because it is changed in
// place.
QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

TEST_F(AlbumTest, TextInEmbeddedFontsPassesPdfCheckersAndReadsBack)
{
    QString manyCharacters;
    // Adds 150 consecutive characters, U+4E00 to U+4E95, so the embedded font has to map many
    // different glyphs and not a few repeated ones.
    for (char32_t c = U'\u4E00'; c < U'\u4E00' + 150; ++c)
        manyCharacters += QString::fromUcs4(&c, 1);
    struct Case {
        QString name;
        QString description;
    };
    const Case cases[] = {
        // Cyrillic and Chinese in the bold name, Polish in the description: every embedded font.
        {QStringLiteral("Свадьба 婚礼相册"), QStringLiteral("Zażółć gęślą jaźń")},
        // More characters in one font than one block of a map holds, over several lines.
        {QStringLiteral("Свадьба"), manyCharacters},
    };
    const QString page = stored(albumFolder(QStringLiteral("unicode")) + QStringLiteral("pages/p"), pictureBytes({400, 300}));
    QTemporaryDir work;
    for (const Case& c : cases) {
        const core::AlbumPdfContent album{.albumId = QStringLiteral("unicode"), .name = c.name,
                                          .description = c.description, .pages = {{QStringLiteral("p"), page, 1}}};
        const QByteArray pdf =
            await(fetchBytes(await(PdfGenerationService::generateAlbumPdf(album, projectId, pauses.sleep()))));
        const QString path = work.filePath(QStringLiteral("album.pdf"));
        QFile file(path);
        // The same path serves both cases, so the file is truncated first; otherwise the end of a
        // longer earlier document could remain. The byte count makes sure that the tools see the
        // whole PDF.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pdf) == pdf.size());
        // Closing writes out what is still buffered, which has to happen before another process
        // reads the file.
        file.close();

        const ToolRun check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        // The checker's error output must be empty as well as its exit code 0, so warnings fail
        // the test too.
        EXPECT_EQ(check.err, QString());
        // Extracting the text shows that the glyphs of the embedded fonts can be mapped back to
        // characters, which a document that only looks right on screen need not allow. The last
        // argument sends the text to standard output.
        const ToolRun text = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        EXPECT_EQ(text.exitCode, 0);
        EXPECT_EQ(text.err, QString());
        // Lines are wrapped on the cover; the words of the name come back whole.
        for (const QString& expected : c.name.split(QLatin1Char(' ')) + QStringList{withoutSpaces(c.description)})
            EXPECT_TRUE(withoutSpaces(text.out).contains(withoutSpaces(expected)))
                << expected.toStdString() << " in " << text.out.toStdString();
    }
}

TEST_F(AlbumTest, PdfOfAnAlbumWithoutPagesFailsBeforeAnyDownload)
{
    try {
        await(PdfGenerationService::generateAlbumPdf({.albumId = QStringLiteral("x"), .name = QStringLiteral("n"),
                                                      .description = std::nullopt, .pages = {}},
                                                     projectId, pauses.sleep()));
        FAIL() << "an album without pages made a PDF";
    } catch (const core::AppException& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Failed to generate PDF: Exception: Album must have at least one page to generate PDF"));
    }
    // No pause was asked for, so the run ended before it finished a batch of pages.
    EXPECT_TRUE(pauses.waits().empty());
}

// Follows one album through a row of generations, each starting from the state the last one left:
// a plain success, one with a share made during it, a failure of the shared album, and a failure
// from a stored status of generating. The order of the steps matters, as later checks compare with
// earlier results.
TEST_F(AlbumTest, GenerationStoresReadyOrRestoresTheStatusItRead)
{
    using namespace kv::digital_album;
    const QString id = createAlbum().id;
    const QString picture = stored(albumFolder(id) + QStringLiteral("pages/p"), pictureBytes({300, 200}));
    for (int i = 1; i <= 6; ++i)
        addPage(id, picture, i);
    const auto ready = await(store.generateAlbumPdf(id));
    ASSERT_TRUE(ready.isValue()) << ready.failure()->message().toStdString();
    EXPECT_EQ(ready.value().status, AlbumStatus::ready);
    ASSERT_TRUE(ready.value().pdfUrl.has_value());
    EXPECT_EQ(arrayIds(id).size(), 6);
    EXPECT_EQ(await(store.getAlbum(id)).value().pdfUrl, ready.value().pdfUrl);
    EXPECT_FALSE(store.isGenerationRunning(id));

    // A share made while a generation runs keeps its PIN; the generation ends ready.
    auto generating = store.generateAlbumPdf(id);
    EXPECT_TRUE(store.isGenerationRunning(id));
    // The share is created while the generation's task is still held and not yet awaited, so both
    // change the same album. The checks below make sure that the end of the generation does not
    // write over the new PIN.
    const auto share = await(store.createAlbumShare(id));
    const auto again = await(std::move(generating));
    ASSERT_TRUE(again.isValue());
    // From here on this name hides the fixture's helper stored(), so a picture that is needed
    // later in this test has to be stored above this line.
    const DigitalAlbumModel stored = await(store.getAlbum(id)).value();
    EXPECT_EQ(stored.sharePin, share.value().sharePin);
    EXPECT_EQ(stored.status, AlbumStatus::ready);
    // The second generation added a file of its own and did not replace the first.
    EXPECT_EQ(objectNames(albumFolder(id)).filter(QStringLiteral(".pdf")).size(), 2);

    // A failed generation of a shared album leaves it shared, with its last PDF.
    const auto shareAgain = await(store.createAlbumShare(id));
    ASSERT_TRUE(shareAgain.isValue());
    // The loop runs over the album as read earlier, so removing pages from the store does not
    // disturb it. Without pages the next generation is certain to fail.
    for (const auto& page : stored.pageList())
        await(store.removePageFromAlbum(id, page.id));
    const auto failed = await(store.generateAlbumPdf(id));
    ASSERT_TRUE(failed.isFailure());
    // The prefix appears twice because the store puts its own in front of a message that already
    // has the service's.
    EXPECT_EQ(failed.failure()->message(),
              QStringLiteral("Failed to generate PDF: Exception: Failed to generate PDF: Exception: Album must have at "
                             "least one page to generate PDF"));
    const DigitalAlbumModel after = await(store.getAlbum(id)).value();
    EXPECT_EQ(after.status, AlbumStatus::shared);
    // The last good PDF stays linked although the newer run failed.
    EXPECT_EQ(after.pdfUrl, again.value().pdfUrl);

    // One that was stored as generating (a run that never ended) falls back to draft.
    await(firestore.collection(QStringLiteral("digital_albums")).doc(id).update(
        cloud::makeFields({{QStringLiteral("status"), Value(QStringLiteral("generating"))}})));
    // The album still has no pages, so this run fails as well. Restoring the status it read would
    // leave the album at generating with nothing running, hence the fallback to draft.
    EXPECT_TRUE(await(store.generateAlbumPdf(id)).isFailure());
    EXPECT_EQ(await(store.getAlbum(id)).value().status, AlbumStatus::draft);
    EXPECT_EQ(await(store.generateAlbumPdf(QStringLiteral("none"))).failure()->message(), QStringLiteral("Album not found"));
}

TEST_F(AlbumTest, AFailureAfterTheWorkersRestoresTheStatusAndRemovesTheRunFolder)
{
    using namespace kv::digital_album;
    // Set up before the generation starts, so its run folder is made in here and the check at the
    // end sees this test's files only.
    const OwnTempFolder temp;
    const QString id = createAlbum().id;
    // The picture is stored outside the album's folder, since that place gets blocked below. The
    // pages can still be loaded, and the failure comes as late as the upload.
    const QString picture = stored(QStringLiteral("projects/") + projectId + QStringLiteral("/elsewhere/p"),
                                   pictureBytes({300, 200}));
    for (int i = 1; i <= 3; ++i)
        addPage(id, picture, i);
    ASSERT_TRUE(await(store.createAlbumShare(id)).isValue());
    // An object where the album's folder belongs: the drawn PDF cannot be stored.
    const QString folder = albumFolder(id);
    // The folder path ends in a slash; without that last character it names an object. With this
    // object in the way, nothing can be stored beneath that path.
    stored(folder.chopped(1), QByteArray("in the way"));

    const auto failed = await(store.generateAlbumPdf(id));
    ASSERT_TRUE(failed.isFailure());
    EXPECT_TRUE(failed.failure()->message().startsWith(
        QStringLiteral("Failed to generate PDF: Exception: Failed to generate PDF: Exception: Failed to upload PDF: ")))
        << failed.failure()->message().toStdString();
    const DigitalAlbumModel after = await(store.getAlbum(id)).value();
    EXPECT_EQ(after.status, AlbumStatus::shared);
    // The album never had a finished PDF, so the failed run must not leave an address for one.
    EXPECT_FALSE(after.pdfUrl.has_value());
    EXPECT_FALSE(store.isGenerationRunning(id));
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(AlbumTest, TheRunFolderGoesAtTheProgramsEndWhileItsGenerationRests)
{
    const OwnTempFolder temp;
    const QString albumId = QStringLiteral("resting-album");
    const QString page = stored(albumFolder(albumId) + QStringLiteral("pages/p"), pictureBytes({400, 300}));
    const core::AlbumPdfContent album{.albumId = albumId, .name = QStringLiteral("Rest"), .description = std::nullopt,
                                      .pages = {{QStringLiteral("p"), page, 1}}};
    // Waits on this clock stay parked until the test releases them, which holds the generation at
    // its pause for as long as the checks need.
    VirtualClock clock;
    QCoro::Task<QString> generation = PdfGenerationService::generateAlbumPdf(album, projectId, clock.sleep());
    // It rests after its first batch of pages, its run folder made.
    ASSERT_TRUE(waitFor([&] { return clock.parked() == 1; }));
    // The run folder must exist at this point, otherwise finding the place empty after the discard
    // would prove nothing.
    ASSERT_EQ(temp.entries().size(), 1);

    // The program ends there: the generation never resumes, its folder goes all the same.
    core::TemporaryItems::discardEverywhere();
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(QLatin1Char(' ')).toStdString();

    // Lets the parked wait end, so the generation goes on with its run folder gone and has to
    // finish with an error. Awaiting it here also keeps it from outliving the clock and the
    // folders that belong to this test.
    clock.drain();
    EXPECT_THROW(await(std::move(generation)), core::AppException);
}

} // namespace
} // namespace kv::test
