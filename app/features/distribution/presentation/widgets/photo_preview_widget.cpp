/*
 * Shows one photo over its whole window. The constructor builds the black page, places its parts
 * and starts load(), a coroutine that fetches and decodes the picture and ends in showImage() or
 * showFailure(). Meanwhile the reply's progress signal drives the ring. The scale on screen is the
 * fit to the view times m_zoom: fitImage() rebuilds both after a resize, zoomBy() changes only the
 * second. Event filters on the window and on the view's viewport follow window resizes and turn
 * the wheel into zoom steps.
 */
#include "features/distribution/presentation/widgets/photo_preview_widget.h"

#include "core/bloc/bloc.h"
#include "core/images/accepted_pictures.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "features/distribution/presentation/widgets/file_size_text.h"

#include <QCoroNetworkReply>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <optional>

namespace kv::distribution {

// The preview's loading indicator: the share of bytes loaded when the total is known, else a
// turning arc.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(48, 48);
        // The ring lies on top of the view, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_turn.setInterval(30);
        connect(&m_turn, &QTimer::timeout, this, [this] {
            // Twelve degrees every 30 ms make a full turn in 30 ticks, about 0.9 seconds.
            m_angle = (m_angle + 12) % 360;
            update();
        });
        m_turn.start();
    }
    // A total of zero or less means the size is unknown: the share stays unset and the arc keeps
    // turning. Once a total is known the timer stops for good and repaints come from here alone.
    // 512 of 2048 bytes gives a share of 0.25.
    void setProgress(qint64 received, qint64 total)
    {
        if (total > 0) {
            m_share = std::clamp(double(received) / double(total), 0.0, 1.0);
            m_turn.stop();
        }
        update();
    }
    std::optional<double> share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 4-pixel pen is centred on the outline, so half of it falls outside this box; the
        // inset keeps the stroke from being cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(QColor(255, 255, 255, 40), 4));
        painter.drawEllipse(box);
        painter.setPen(QPen(core::AppColors::accent, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // share therefore starts at 90 degrees, the top, and spans a negative angle to run
        // clockwise: 0.25 gives -1440, which ends at three o'clock. The turning arc is 100 degrees
        // long and also moves clockwise, because its start angle is negated.
        if (m_share)
            painter.drawArc(box, 90 * 16, -int(*m_share * 360 * 16));
        else
            painter.drawArc(box, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_turn;
    int m_angle = 0;
    std::optional<double> m_share;
};

namespace {

constexpr int kTopBarHeight = 72;
// The zoom limits are factors over the fitted picture, not over its pixel size.
constexpr double kMinZoom = 0.8;
constexpr double kMaxZoom = 2.5;

// A band shaded from `dark` black at one edge to transparent at the other.
class ShadedBand : public QWidget {
public:
    ShadedBand(int darkAlpha, bool darkAtTop, QWidget* parent)
        : QWidget(parent), m_darkAlpha(darkAlpha), m_darkAtTop(darkAtTop)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The gradient is built on each paint from the current height, so the fade always ends at
        // the far edge.
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(m_darkAtTop ? 0 : 1, QColor(0, 0, 0, m_darkAlpha));
        shade.setColorAt(m_darkAtTop ? 1 : 0, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), shade);
    }

private:
    int m_darkAlpha;
    bool m_darkAtTop;
};

// The radius of 22 is half the side of 44, which makes the button a circle; the two have to change
// together, in the style sheet as well as in setFixedSize().
QPushButton* roundButton(core::Glyph glyph, const QString& name, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(core::paintedIcon(glyph, Qt::white, 22), QString(), parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0, 0, 0, 128); border: none; border-radius: 22px;"
                                         " padding: 0px; min-height: 44px; max-height: 44px; min-width: 44px; max-width: 44px; }"
                                         "QPushButton:hover { background: rgba(0, 0, 0, 190); }"));
    return button;
}

// The first entry whose key is this text decides; keys of other types are passed over. A null
// value reads the same as a missing key.
QString sideText(const ValueMap& metadata, const QString& key)
{
    for (const auto& [k, v] : metadata) {
        if (k.isString() && k.toString() == key)
            return v.isNull() ? QStringLiteral("Unknown") : metadataValueText(v);
    }
    return QStringLiteral("Unknown");
}

} // namespace

// The window becomes the parent and owner, and the returned pointer is good only until the preview
// closes. Focus is taken last so that Escape reaches keyPressEvent() without a click first.
PhotoPreviewWidget* PhotoPreviewWidget::showOver(QWidget* anchor, const DistributionPhoto& photo,
                                                 std::function<void()> onDownload)
{
    auto* preview = new PhotoPreviewWidget(photo, std::move(onDownload), anchor->window());
    preview->setGeometry(anchor->window()->rect());
    preview->show();
    preview->raise();
    preview->setFocus();
    return preview;
}

QString PhotoPreviewWidget::dimensionsLine(const ValueMap& metadata)
{
    if (metadata.empty())
        return {};
    return QStringLiteral("Dimensions: ") + sideText(metadata, QStringLiteral("width")) + QStringLiteral(" × ")
        + sideText(metadata, QStringLiteral("height"));
}

// Members are initialised in the order the header declares them, so m_topBar already exists when
// it is passed as parent to the two buttons.
PhotoPreviewWidget::PhotoPreviewWidget(const DistributionPhoto& photo, std::function<void()> onDownload, QWidget* window)
    : QWidget(window)
    , m_photo(photo)
    , m_onDownload(std::move(onDownload))
    , m_view(new QGraphicsView(this))
    , m_ring(new ProgressRing(this))
    , m_failure(new QWidget(this))
    , m_topBar(new ShadedBand(178, true, this))
    , m_bottomBar(new ShadedBand(204, false, this))
    , m_close(roundButton(core::Glyph::Close, QStringLiteral("previewClose"), QStringLiteral("Close"), m_topBar))
    , m_download(roundButton(core::Glyph::Download, QStringLiteral("previewDownload"), QStringLiteral("Download"),
                             m_topBar))
{
    setObjectName(QStringLiteral("photoPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A subclass of QWidget paints a style sheet background only with this attribute; without it
    // the page would not be black.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#photoPreview { background: black; }"));
    setFocusPolicy(Qt::StrongFocus);

    m_view->setObjectName(QStringLiteral("previewImageView"));
    // A view does not own the scene it shows, so the scene gets the view as its parent to be
    // deleted along with it.
    m_view->setScene(new QGraphicsScene(m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: black;"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setDragMode(QGraphicsView::ScrollHandDrag);
    m_view->setRenderHint(QPainter::SmoothPixmapTransform);
    // Keeps the point of the picture under the cursor in place when zoomBy() scales the view.
    m_view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    // Wheel events arrive at the viewport, not at the view itself, so the filter has to sit there.
    m_view->viewport()->installEventFilter(this);

    auto* failureColumn = new QVBoxLayout(m_failure);
    auto* broken = new QLabel(m_failure);
    broken->setPixmap(core::paintedIcon(core::Glyph::Image, core::AppColors::error, 56).pixmap(56, 56));
    failureColumn->addWidget(broken, 0, Qt::AlignHCenter);
    QLabel* failureText =
        core::styledLabel(QStringLiteral("Failed to load image"), 14, QFont::Normal, Qt::white, m_failure);
    failureText->setObjectName(QStringLiteral("previewFailure"));
    failureColumn->addWidget(failureText, 0, Qt::AlignHCenter);
    m_failure->hide();

    auto* top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(16, 12, 16, 12);
    top->setAlignment(Qt::AlignTop);
    top->addWidget(m_close, 0, Qt::AlignTop);
    top->addStretch();
    top->addWidget(m_download, 0, Qt::AlignTop);

    auto* bottom = new QVBoxLayout(m_bottomBar);
    bottom->setContentsMargins(20, 36, 20, 18);
    bottom->setSpacing(6);
    QLabel* name = core::styledLabel(photo.name, 16, QFont::DemiBold, Qt::white, m_bottomBar);
    name->setObjectName(QStringLiteral("previewName"));
    bottom->addWidget(name);
    auto* facts = new QHBoxLayout();
    facts->setSpacing(24);
    QLabel* size = core::styledLabel(formatFileSize(photo.size), 13, QFont::Normal, QColor(255, 255, 255, 204), m_bottomBar);
    size->setObjectName(QStringLiteral("previewSize"));
    QLabel* type = core::styledLabel(photo.mimeType, 13, QFont::Normal, QColor(255, 255, 255, 204), m_bottomBar);
    type->setObjectName(QStringLiteral("previewType"));
    facts->addWidget(size);
    facts->addWidget(type);
    facts->addStretch();
    bottom->addLayout(facts);
    // Without metadata the line is empty and gets no label, which makes the bottom bar lower:
    // placeParts() takes its height from the size hint.
    const QString dimensions = dimensionsLine(*photo.metadata);
    if (!dimensions.isEmpty()) {
        QLabel* line = core::styledLabel(dimensions, 12, QFont::Normal, QColor(255, 255, 255, 179), m_bottomBar);
        line->setObjectName(QStringLiteral("previewDimensions"));
        bottom->addWidget(line);
    }

    connect(m_close, &QPushButton::clicked, this, &PhotoPreviewWidget::closePreview);
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (m_onDownload)
            m_onDownload();
    });
    // The window's own resize does not change this child's geometry; the filter makes the page
    // follow it until closePreview() takes it off.
    window->installEventFilter(this);
    placeParts();
    // Has to come last: the task runs at once up to its first wait, so a URL that cannot be
    // fetched calls showFailure() from inside the constructor, which needs every part built.
    load(photo.url);
}

// The URL is taken by value so that it lives as long as the coroutine. Closing the preview does
// not stop the task, so the guard is asked after each wait, before a member is touched again.
QCoro::Task<void> PhotoPreviewWidget::load(QString url)
{
    const core::AsyncGuard guard(this);
    if (!core::NetworkImageCache::isFetchable(url)) {
        showFailure();
        co_return;
    }
    // Declared before the reply, so the reply is destroyed first; a manager deletes the replies it
    // still owns, and the other order would delete this one twice.
    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(url))));
    // The handler holds a guarded pointer to the ring instead of `this`, since bytes may still
    // arrive after the preview has been deleted.
    QPointer<ProgressRing> ring = m_ring;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, ring.data(), [ring](qint64 received, qint64 total) {
        if (ring)
            ring->setProgress(received, total);
    });
    co_await qCoro(reply.get()).waitForFinished();
    if (!guard.stillCurrent())
        co_return;
    // Without an HTTP status this is 0 and counts as a failure, as does any status but 200, even
    // when the network reports no error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        showFailure();
        co_return;
    }
    const QImage image = co_await core::images::decodeAcceptedPictureOnWorker(reply->readAll());
    if (!guard.stillCurrent())
        co_return;
    if (image.isNull())
        showFailure();
    else
        showImage(image);
}

// Setting m_item is what makes fitImage() and zoomBy() take effect. The scene rectangle is cut to
// the picture so that dragging cannot move past its edges into empty scene.
void PhotoPreviewWidget::showImage(const QImage& image)
{
    m_status = ImageStatus::Ready;
    m_ring->hide();
    m_item = m_view->scene()->addPixmap(QPixmap::fromImage(image));
    m_item->setTransformationMode(Qt::SmoothTransformation);
    m_view->scene()->setSceneRect(m_item->boundingRect());
    fitImage();
}

// m_item stays null on this path, so the wheel and later resizes leave the zoom at 1.
void PhotoPreviewWidget::showFailure()
{
    m_status = ImageStatus::Failed;
    m_ring->hide();
    m_failure->show();
    placeParts();
}

// Fits the picture afresh, then puts the zoom back on top, so a resize keeps the chosen zoom. A
// picture that fits at a scale of 0.5 with m_zoom at 1.5 ends up at 0.75.
void PhotoPreviewWidget::fitImage()
{
    if (!m_item)
        return;
    m_view->resetTransform();
    m_view->fitInView(m_item, Qt::KeepAspectRatio);
    if (m_zoom != 1.0)
        m_view->scale(m_zoom, m_zoom);
}

// The view already carries the old zoom, so it is scaled by the ratio of new to old. From 2.3 a
// step of 1.15 would give 2.645; the limit makes it 2.5 and the view is scaled by about 1.087. At
// a limit, or before a picture is there, nothing changes.
void PhotoPreviewWidget::zoomBy(double factor)
{
    const double zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    if (zoom == m_zoom || !m_item)
        return;
    m_view->scale(zoom / m_zoom, zoom / m_zoom);
    m_zoom = zoom;
}

bool PhotoPreviewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // This leads to resizeEvent(), which places the parts and fits the picture; the window
        // still handles its own resize, as the event is not consumed.
        setGeometry(parentWidget()->rect());
    } else if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Each wheel event is one step whatever its angle, and the two factors undo each other
        // unless a limit cut a step short. Returning true keeps the view from scrolling as well.
        zoomBy(wheel->angleDelta().y() > 0 ? 1.15 : 1 / 1.15);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PhotoPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view needs its new geometry before fitImage() measures it.
    placeParts();
    fitImage();
}

void PhotoPreviewWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closePreview();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoPreviewWidget::placeParts()
{
    m_view->setGeometry(rect());
    m_topBar->setGeometry(0, 0, width(), kTopBarHeight);
    // The bottom bar grows upwards from the lower edge by what its labels need, while the top bar
    // has a fixed height.
    const int bottomHeight = m_bottomBar->sizeHint().height();
    m_bottomBar->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    m_ring->move(width() / 2 - m_ring->width() / 2, height() / 2 - m_ring->height() / 2);
    m_failure->adjustSize();
    m_failure->move(width() / 2 - m_failure->width() / 2, height() / 2 - m_failure->height() / 2);
    m_topBar->raise();
    m_bottomBar->raise();
}

// The filter goes first because close() only schedules the deletion, and a window resize could
// still come before it. closed() is emitted while the widget is still whole, so its listeners may
// read it.
void PhotoPreviewWidget::closePreview()
{
    parentWidget()->removeEventFilter(this);
    Q_EMIT closed();
    close();
}

} // namespace kv::distribution
