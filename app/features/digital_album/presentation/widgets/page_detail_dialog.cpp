/*
 * Builds the large view of one album page and fills it with the page's picture. The constructor
 * lays out a waiting box, a hidden picture label and the info lines, then starts load, which
 * fetches and decodes the image and ends in showImage or showFailure. The picture replaces the
 * whole waiting box, while a failure replaces just the ring inside it. The outcome is not stored
 * apart: the query methods read it back from the widgets themselves.
 */
#include "features/digital_album/presentation/widgets/page_detail_dialog.h"

#include "core/bloc/bloc.h"
#include "core/images/accepted_pictures.h"
#include "core/logging/log_categories.h"
#include "core/theme/app_theme.h"
#include "core/utils/logged_urls.h"
#include "core/widgets/network_image_cache.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QCoroNetworkReply>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kv::digital_album {

PageDetailDialog::PageDetailDialog(QWidget* anchor, const AlbumPageEntity& page, int number)
    : core::DialogOverlay(anchor, true)
{
    setObjectName(QStringLiteral("pageDetailDialog"));
    const QWidget* window = anchor->window();
    // A narrow window 400 wide gives 380; any other window gives the full 800.
    const int maxWidth = std::min(800, isNarrowWindow(window->width()) ? int(window->width() * 0.95) : 800);
    panel()->setMaximumWidth(maxWidth);
    // The minimum is lowered to the maximum where needed, so that the two limits cannot cross in a
    // narrow window.
    album_parts::setPanelMinimumWidth(this, std::min(panel()->minimumWidth(), maxWidth));
    panel()->setMaximumHeight(int(window->height() * 0.9));
    // A rule of its own: a bare declaration after the panel's rule would reach every child.
    panel()->setStyleSheet(panel()->styleSheet() + QStringLiteral(" QFrame#dialogPanel { background: #111111; }"));
    QVBoxLayout* column = panelLayout();
    column->setSpacing(10);

    auto* top = new QHBoxLayout();
    top->addStretch();
    QPushButton* close = album_parts::iconButton(core::paintedIcon(core::Glyph::Close, Qt::white, 18), 40, true,
                                                 QStringLiteral("rgba(0,0,0,160)"), panel());
    close->setObjectName(QStringLiteral("closeButton"));
    top->addWidget(close);
    column->addLayout(top);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    m_box = new QWidget(panel());
    // 400 x 300, smaller in a window too narrow for it and the panel's margins.
    const QMargins margins = column->contentsMargins();
    // With maxWidth 380 and margins of 24 on each side the box becomes 332 x 249.
    const int boxWidth = std::min(400, maxWidth - margins.left() - margins.right());
    m_box->setFixedSize(boxWidth, boxWidth * 3 / 4);
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("background: #1A1A1A; border-radius: 8px;"));
    auto* boxColumn = new QVBoxLayout(m_box);
    boxColumn->addStretch();
    m_ring = new album_parts::ProgressRing(48, false, m_box);
    boxColumn->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_failure = new QWidget(m_box);
    auto* failureColumn = new QVBoxLayout(m_failure);
    failureColumn->addWidget(album_parts::icon(core::Glyph::Error, core::AppColors::error, 40, m_failure), 0, Qt::AlignHCenter);
    QLabel* failed = album_parts::text(QStringLiteral("Failed to load image"), 13, QFont::Normal, core::AppColors::error, m_failure);
    failureColumn->addWidget(failed, 0, Qt::AlignHCenter);
    m_failure->hide();
    boxColumn->addWidget(m_failure);
    boxColumn->addStretch();
    column->addWidget(m_box, 0, Qt::AlignHCenter);

    m_image = new QLabel(panel());
    m_image->setObjectName(QStringLiteral("pageImage"));
    m_image->setAlignment(Qt::AlignCenter);
    m_image->hide();
    column->addWidget(m_image, 1);

    auto* info = new QWidget(panel());
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140); border-radius: 8px;"));
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setSpacing(2);
    m_info << album_parts::text(QStringLiteral("Page %1").arg(number), 14, QFont::DemiBold, Qt::white, info);
    if (page.fileName)
        m_info << album_parts::text(*page.fileName, 12, QFont::Normal, core::AppColors::secondaryText, info);
    if (page.fileSizeBytes)
        m_info << album_parts::text(fileSizeText(*page.fileSizeBytes), 12, QFont::Normal, core::AppColors::secondaryText, info);
    // m_info keeps the order shown: the page number, then the name and the size where the page has
    // them. infoLines answers in the same order.
    for (QLabel* label : m_info)
        infoColumn->addWidget(label);
    column->addWidget(info);

    // Must stay last: a QCoro task runs at once up to its first wait, so a refused address calls
    // showFailure while still inside this constructor, and that needs m_ring and m_failure.
    load(page.imageUrl);
}

QCoro::Task<void> PageDetailDialog::load(QString url)
{
    // The dialog can go away during either wait below, so the guard is asked after each one,
    // before a member is touched.
    const core::AsyncGuard guard(this);
    // Only this machine's store is ever fetched.
    if (!core::NetworkImageCache::isFetchable(url)) {
        showFailure();
        co_return;
    }
    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    // The manager is the reply's QObject parent. Declared after it, the reply is destroyed first
    // and leaves the parent's children; in the other order it would be deleted twice.
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(url))));
    album_parts::ProgressRing* ring = m_ring;
    // 250 of 1000 bytes give 0.25. Qt reports a total of -1 when the length is unknown, and the
    // ring then gets -1 in place of a fraction. With the ring as context, the connection ends when
    // the ring is destroyed.
    connect(reply.get(), &QNetworkReply::downloadProgress, ring, [ring](qint64 received, qint64 total) {
        ring->setFraction(total > 0 ? double(received) / double(total) : -1);
    });
    co_await qCoro(reply.get()).waitForFinished();
    if (!guard.stillCurrent())
        co_return;
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcAlbum).noquote() << "Page image load error: " + core::networkErrorForLog(*reply);
        showFailure();
        co_return;
    }
    const QImage image = co_await core::images::decodeAcceptedPictureOnWorker(reply->readAll());
    if (!guard.stillCurrent())
        co_return;
    // A finished download may still hold no usable picture, which shows as a null image.
    if (image.isNull()) {
        qCWarning(lcAlbum).noquote() << "Page image load error: the picture at " + core::urlForLog(reply->url())
                                            + QStringLiteral(" does not decode");
        showFailure();
        co_return;
    }
    showImage(image);
}

void PageDetailDialog::showImage(const QImage& image)
{
    const QWidget* window = this->window();
    // The picture takes the place of the waiting box: what the panel leaves inside its
    // padding, less the height of the rest.
    const QMargins padding = panelLayout()->contentsMargins();
    const int widthInside = panel()->maximumWidth() - padding.left() - padding.right();
    // Measured while m_box is still visible and m_image hidden, since a layout leaves hidden
    // widgets out of its size hint. A hint of 480 with a box of 300 leaves 180 for the rest, so a
    // panel of at most 720 has 540 for the picture. Hiding the box earlier would spoil the
    // subtraction.
    const int besides = panelLayout()->sizeHint().height() - m_box->height();
    const QSize room(std::min({760, int(window->width() * 0.9) - 40, widthInside}), panel()->maximumHeight() - besides);
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: a room of 600 x 400 at ratio 2 becomes up to 1200 x
    // 800 pixels. Small pictures are enlarged too.
    QImage fitted = image.scaled(room * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(dpr);
    QPixmap rounded(fitted.size());
    rounded.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content; the corners outside the clip must be transparent.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The painter works in logical units because of the pixmap's ratio, so the pixel size is
    // divided by it again.
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(fitted.size()) / dpr), 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(QPointF(0, 0), fitted);
    // Painting has to end before the label takes the pixmap.
    painter.end();
    m_image->setPixmap(rounded);
    m_box->hide();
    m_image->show();
}

void PageDetailDialog::showFailure()
{
    // The box itself stays, and load returns right after this call, so failure and picture do not
    // show together.
    m_ring->hide();
    m_failure->show();
}

QStringList PageDetailDialog::infoLines() const
{
    QStringList lines;
    for (QLabel* label : m_info)
        lines << label->text();
    return lines;
}

bool PageDetailDialog::showsFailure() const
{
    // isHidden tells whether the widget itself was hidden, so the answer holds even while the
    // dialog is not on screen, where isVisible would be false.
    return !m_failure->isHidden();
}

bool PageDetailDialog::showsImage() const
{
    return !m_image->isHidden();
}

double PageDetailDialog::progress() const
{
    return m_ring->fraction();
}

} // namespace kv::digital_album
