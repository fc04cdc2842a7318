/*
 * Shows who is signed in, with buttons to sign out and to open the portfolios. The user comes from
 * the shared SignedInUserService, once at construction and again on each userChanged; both go
 * through showUser, which hides the box or fills in the texts and the avatar. The avatar asks the
 * image cache for its picture while painting and repaints when the cache announces its URL.
 * Signing out is only requested from the service, and the box changes when the service reports a
 * new user.
 */
#include "features/home/presentation/widgets/user_box.h"

#include "core/bloc/bloc_provider.h"
#include "core/bloc/view_context.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_image_cache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/painted_icons.h"
#include "kavisto/deployment_settings.h"

namespace kv::home {
namespace {

// Long names and addresses are cut, so the box leaves the header's controls their room.
constexpr int kTextWidth = 220;

// Measures with the label's current font, so the font must be set before the text. The tooltip
// carries the full text only when it was cut, and is cleared otherwise so that none is left from
// an earlier user.
void setElidedText(QLabel* label, const QString& text)
{
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, kTextWidth);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

} // namespace

AvatarView::AvatarView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(44, 44);
    // The cache is shared by other widgets, so its signal also comes for their pictures; comparing
    // URLs avoids needless repaints.
    connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, this, [this](const QString& url) {
        if (url == m_url)
            update();
    });
}

void AvatarView::setUrl(const QString& url)
{
    m_url = url;
    update();
}

void AvatarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    // Half a pixel in from each side, so the widget's bounds do not cut the circle's smoothed
    // edge.
    circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setClipPath(circle);
    // This fill is what remains visible while the picture is loading or when it cannot be loaded.
    painter.fillRect(rect(), core::AppColors::border);
    QImage image;
    // The size is in device pixels: 44 at a ratio of 2 asks for 88.
    if (core::NetworkImageCache::instance().image(m_url, size() * devicePixelRatioF(), &image)
        == core::NetworkImageCache::Status::Ready)
        painter.drawImage(rect(), image);
}

UserBox::UserBox(QWidget* parent)
    : QWidget(parent)
    , m_avatar(new AvatarView(this))
    , m_name(new QLabel(this))
    , m_email(new QLabel(this))
    , m_signedInUser(core::BlocProvider::sharedOf<core::SignedInUserService>(this))
{
    setObjectName(QStringLiteral("userBox"));
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("userBoxFrame"));
    // QLabel is a QFrame too, so the selector names this one frame to keep its background and
    // border off the labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#userBoxFrame { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    m_name->setFont(core::getNormalTextStyle(14, QFont::DemiBold).font);
    m_name->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(core::AppColors::primaryText.name()));
    m_email->setObjectName(QStringLiteral("userEmail"));
    m_email->setFont(core::getNormalTextStyle(12).font);
    m_email->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(core::AppColors::mutedText.name()));
    auto* logout = new QPushButton(core::paintedIcon(core::Glyph::Logout, QColor(Qt::white)), QStringLiteral("Logout"), box);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setCursor(Qt::PointingHandCursor);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_email);
    // The layout belongs to the frame, so adding the avatar and the labels, created as children of
    // the UserBox, moves them into the frame.
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(m_avatar);
    row->addLayout(texts, 1);
    row->addWidget(logout);

    auto* portfolios = new QPushButton(core::paintedIcon(core::Glyph::Work, core::AppColors::accent), QStringLiteral("My Portfolios"), this);
    portfolios->setObjectName(QStringLiteral("myPortfoliosButton"));
    portfolios->setFlat(true);
    portfolios->setCursor(Qt::PointingHandCursor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(box);
    column->addWidget(portfolios, 0, Qt::AlignRight);

    connect(logout, &QPushButton::clicked, this, [this] { m_signedInUser->requestSignOut(core::ViewContext{this}); });
    connect(portfolios, &QPushButton::clicked, this, [] { core::AppRouter::go(QStringLiteral("/portfolio/dashboard")); });
    connect(m_signedInUser.get(), &core::SignedInUserService::userChanged, this,
            [this] { showUser(m_signedInUser->user()); });
    // Covers a user who signed in before the box was built, without waiting for a signal.
    showUser(m_signedInUser->user());
}

void UserBox::showUser(const std::optional<core::UserModel>& user)
{
    setVisible(user.has_value());
    // The old texts and avatar stay in the hidden widgets until the next user replaces them.
    if (!user)
        return;
    // The length is passed explicitly, so the setting need not end in a null character.
    const QString fallback = QString::fromUtf8(kv::deployment::defaultAvatarUrl.data(),
                                               qsizetype(kv::deployment::defaultAvatarUrl.size()));
    // The fallback applies only when the profile has no URL at all; an empty one is passed on as
    // it is.
    render(user->profileUrl().value_or(fallback), user->displayName(), user->emailAddress());
}

void UserBox::render(const QString& avatarUrl, const QString& name, const QString& email)
{
    m_avatar->setUrl(avatarUrl);
    setElidedText(m_name, name);
    setElidedText(m_email, email);
}

// Returns the text as shown, so a name that was cut comes back with its ellipsis.
QString UserBox::displayedName() const
{
    return m_name->text();
}

QString UserBox::displayedEmail() const
{
    return m_email->text();
}

} // namespace kv::home
