/*
 * Answers from the user service that BlocProvider finds for the given widget, asked anew on each
 * call.
 */
#include "features/portfolio/presentation/sections/picture_picking.h"

#include "core/bloc/bloc_provider.h"
#include "core/services/signed_in_user_service.h"

namespace kv::portfolio {

std::optional<QString> signedInUserId(const QWidget* view)
{
    return core::BlocProvider::of<core::SignedInUserService>(view).userId();
}

} // namespace kv::portfolio
