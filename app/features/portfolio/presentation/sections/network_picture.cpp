/*
 * Paints one of several looks, chosen afresh on each paint from what the setters stored: the busy
 * ring first, then the placeholder for a missing or empty address, then the picture or the broken
 * look. The setters store their values and ask for a repaint, so they can be called in any order.
 * The picture itself stays in the shared cache, whose imageReady signal for the current address
 * leads to the next paint.
 */
#include "features/portfolio/presentation/sections/network_picture.h"

#include "core/theme/app_theme.h"
#include "core/widgets/network_image_cache.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace kv::portfolio {

NetworkPicture::NetworkPicture(QWidget* parent)
    : QWidget(parent)
    , m_spin(new QTimer(this))
{
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make a full turn in 600 ms; the remainder keeps the angle between
        // 0 and 330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, this, [this](const QString& url) {
        if (m_url && *m_url == url)
            update();
    });
}

void NetworkPicture::setUrl(const std::optional<QString>& url)
{
    m_url = url;
    update();
}

void NetworkPicture::setPlaceholder(core::Glyph glyph, const QString& line)
{
    m_placeholder = {glyph, line};
    update();
}

void NetworkPicture::setBrokenLook(core::Glyph glyph, const QString& line)
{
    m_broken = {glyph, line};
    update();
}

void NetworkPicture::setBusy(bool busy, const QString& line)
{
    m_busy = busy;
    m_busyLine = line;
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void NetworkPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(frame, core::AppColors::border);
    if (m_busy) {
        const QRectF ring(width() / 2.0 - 14, height() / 2.0 - 28, 28, 28);
        painter.setPen(QPen(core::AppColors::accent, 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and positive ones run counter-clockwise, so the
        // minus sign turns the ring clockwise; 270 degrees leave a quarter open.
        painter.drawArc(ring, -m_angle * 16, 270 * 16);
        painter.setPen(core::AppColors::secondaryText);
        painter.drawText(QRect(0, int(ring.bottom()) + 8, width(), 24), Qt::AlignHCenter | Qt::AlignTop, m_busyLine);
        return;
    }
    if (!m_url || m_url->isEmpty()) {
        paintLook(painter, m_placeholder);
        return;
    }
    QImage picture;
    // An address that fails the rule never reaches the cache. A status other than Ready or Failed
    // leaves just the filled frame on screen.
    const auto status = isLoadableImageUrl(*m_url)
                            ? core::NetworkImageCache::instance().image(*m_url, size() * devicePixelRatioF(), &picture)
                            : core::NetworkImageCache::Status::Failed;
    if (status == core::NetworkImageCache::Status::Ready) {
        painter.setClipPath(frame);
        painter.drawImage(rect(), picture);
    } else if (status == core::NetworkImageCache::Status::Failed) {
        paintLook(painter, m_broken);
    }
}

void NetworkPicture::paintLook(QPainter& painter, const Look& look)
{
    // A 64 by 64 widget gets a 21 pixel icon; one 160 high and wider gets 40, the upper bound,
    // since 160 / 3 is 53.
    const int iconSize = qBound(16, qMin(width(), height()) / 3, 40);
    const QPixmap icon = core::paintedPixmap(look.glyph, core::AppColors::mutedText, iconSize);
    const int lineHeight = look.line.isEmpty() ? 0 : painter.fontMetrics().height() + 6;
    const int top = (height() - iconSize - lineHeight) / 2;
    painter.drawPixmap((width() - iconSize) / 2, top, icon);
    if (!look.line.isEmpty()) {
        painter.setPen(core::AppColors::mutedText);
        painter.drawText(QRect(0, top + iconSize + 6, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, look.line);
    }
}

} // namespace kv::portfolio
