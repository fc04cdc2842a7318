#include "features/authentication/presentation/pages/splash_page.h"

#include "core/bloc/bloc_provider.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"

namespace kv::auth {

SplashPage::SplashPage(QWidget* parent) : QWidget(parent)
{
    // Once per page: a redraw sends nothing.
    core::BlocProvider::of<AuthenticationBloc>(this).add(StartedEvent{ViewContext{this}});
}

} // namespace kv::auth
