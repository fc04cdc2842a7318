/*
 * Builds the root view in one pass of the constructor: the shared containers first, then locale
 * and theme, then the routed pages, and the toast overlay above them. The containers are only
 * announced here and built when first read, but the connectivity service is looked up at once, so
 * the registry must be filled before this view is created. The first page is requested at the very
 * end, when the containers, the theme and the overlay are in place.
 */
#include "app_routes/kavisto.h"

#include "app_routes/app_router.h"
#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "core/router/router.h"
#include "core/services/network/network_connectivity_service.h"
#include "core/services/network/network_status_listener.h"
#include "core/services/signed_in_user_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/scroll_wheel_guard.h"
#include "core/widgets/toast.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/bloc/skeleton_bloc.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

namespace kv::core {

namespace {

// Each container is looked up in the registry the first time a screen reads it.
template <class T>
void provideFromRegistry(ProviderScope& scope)
{
    scope.provideLazy<T>([] { return sl.getShared<T>(); });
}

} // namespace

Kavisto::Kavisto(QWidget* parent) : QWidget(parent), m_providers(new ProviderScope(this)), m_toasts(nullptr)
{
    ProviderScope::setRoot(m_providers);
    provideFromRegistry<auth::AuthenticationBloc>(*m_providers);
    provideFromRegistry<skeleton::SkeletonBloc>(*m_providers);
    provideFromRegistry<home::ProjectBloc>(*m_providers);
    provideFromRegistry<photo_selection::PhotoSelectionBloc>(*m_providers);
    provideFromRegistry<skeleton::ProjectDetailBloc>(*m_providers);
    provideFromRegistry<digital_album::DigitalAlbumBloc>(*m_providers);
    provideFromRegistry<portfolio::PortfolioManagementBloc>(*m_providers);
    provideFromRegistry<distribution::DistributionBloc>(*m_providers);
    provideFromRegistry<SignedInUserService>(*m_providers);

    // One locale only: English (United States), whatever the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The cast gives null when there is no application object or it is not a QApplication. The
    // application-wide theme and the wheel guard are then skipped, while the palette below is
    // still set on this view.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        AppTheme::applyDarkTheme(*app);
        ScrollWheelGuard::install(*app);
    }
    // A child widget paints no background of its own unless this is on; without it the window
    // colour of the palette set next would not be filled in.
    setAutoFillBackground(true);
    setPalette(AppTheme::darkPalette());
    // The window that hosts the root view takes this as its own minimum through its layout.
    setMinimumSize(AppSizes::minimumWindow);

    AppRouter::setRouteTable(kv::app_routes::configureRoutes);
    Router& router = AppRouter::router();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NetworkStatusListener(sl.get<NetworkConnectivityService>(), router.view(), this));

    // Created after the listener and kept out of the layout: Qt stacks a newer sibling on top, so
    // the overlay lies above the pages.
    m_toasts = new ToastOverlay(this);
    ToastOverlay::setCurrent(m_toasts);

    // A location that is already set is kept; an empty one is sent to the splash page.
    if (router.location().isEmpty())
        router.go(QStringLiteral("/"));
}

Kavisto::~Kavisto() = default;

} // namespace kv::core
