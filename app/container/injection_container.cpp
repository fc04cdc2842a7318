/*
 * Registers one factory per type and builds nothing itself. The factories form layers: remote data
 * sources, repositories over them, use cases over those, and the state containers on top, reaching
 * down through the registry with getShared. Looking up a container therefore pulls in its whole
 * chain, and parts that two chains have in common are built once and shared. Since a factory runs
 * at a look-up, a type may be registered after the one that needs it. The chains must stay free of
 * cycles: a factory that led back to itself could never finish.
 */
#include "container/injection_container.h"

#include "core/services/network/network_connectivity_service.h"
#include "core/services/signed_in_user_service.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/data/repositories/authentication_repo_impl.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"
#include "features/digital_album/data/repositories/digital_album_repository_impl.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/distribution/data/datasources/distribution_remote_datasource.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"
#include "features/distribution/domain/usecases/get_distribution_usecase.h"
#include "features/distribution/domain/usecases/publish_distribution_usecase.h"
#include "features/distribution/domain/usecases/update_distribution_usecase.h"
#include "features/distribution/domain/usecases/upload_photos_usecase.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/home/data/repositories/home_repository_impl.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "features/photo_selection/data/datasources/photo_selection_remote_datasource.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/domain/usecases/create_raw_file_references_usecase.h"
#include "features/photo_selection/domain/usecases/create_remote_files_usecase.h"
#include "features/photo_selection/domain/usecases/delete_raw_file_references_usecase.h"
#include "features/photo_selection/domain/usecases/delete_remote_files_usecase.h"
#include "features/photo_selection/domain/usecases/get_photo_selection_project_usecase.h"
#include "features/photo_selection/domain/usecases/upload_raw_file_usecase.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/bloc/skeleton_bloc.h"

#include <memory>

namespace kv::container {

using kv::core::sl;

namespace {

// A use case that holds only its feature's repository, as the registry has it.
template <class UseCase, class Repository>
void registerUseCaseOf()
{
    // The use case is named first and its repository second, and the use case needs a constructor
    // that accepts a shared pointer to that repository. With CreatePortfolioUseCase and
    // PortfolioRepository, the factory looks up PortfolioRepository and passes it to the new
    // CreatePortfolioUseCase.
    sl.registerLazySingleton<UseCase>([] { return std::make_shared<UseCase>(sl.getShared<Repository>()); });
}

} // namespace

void init()
{
    // The Firestore instance is fetched inside the factory, so it is asked for when the data
    // source is first needed and not while init() runs.
    sl.registerLazySingleton<home::HomeRemoteDatasource>(
        [] { return std::make_shared<home::HomeRemoteDatasource>(cloud::Firestore::instance()); });
    // Made without arguments, unlike the home, authentication and portfolio data sources, which
    // are handed the Firestore instance.
    sl.registerLazySingleton<photo_selection::PhotoSelectionRemoteDatasource>(
        [] { return std::make_shared<photo_selection::PhotoSelectionRemoteDatasource>(); });
    sl.registerLazySingleton<auth::AuthenticationRemoteDatasource>(
        [] { return std::make_shared<auth::AuthenticationRemoteDatasource>(cloud::Firestore::instance()); });
    sl.registerLazySingleton<digital_album::DigitalAlbumRemoteDatasource>(
        [] { return std::make_shared<digital_album::DigitalAlbumRemoteDatasource>(); });
    // Registered under PortfolioRemoteDataSource but built as PortfolioRemoteDataSourceImpl.
    // Look-ups have to name the first type; the second has no registration here.
    sl.registerLazySingleton<portfolio::PortfolioRemoteDataSource>(
        [] { return std::make_shared<portfolio::PortfolioRemoteDataSourceImpl>(cloud::Firestore::instance()); });
    sl.registerLazySingleton<distribution::DistributionRemoteDatasource>(
        [] { return std::make_shared<distribution::DistributionRemoteDatasource>(); });
    // The repositories follow one pattern: the key is the type their users name, the object is the
    // Impl class. The first look-up of HomeRepository runs this factory, which in turn builds
    // HomeRemoteDatasource if nothing has asked for it yet.
    sl.registerLazySingleton<home::HomeRepository>(
        [] { return std::make_shared<home::HomeRepositoryImpl>(sl.getShared<home::HomeRemoteDatasource>()); });
    sl.registerLazySingleton<auth::AuthenticationRepo>([] {
        return std::make_shared<auth::AuthenticationRepoImpl>(sl.getShared<auth::AuthenticationRemoteDatasource>());
    });
    // One repository serves the six photo selection use cases below, so any state it keeps is
    // common to them.
    sl.registerLazySingleton<photo_selection::PhotoSelectionRepo>([] {
        return std::make_shared<photo_selection::PhotoSelectionRepoImpl>(
            sl.getShared<photo_selection::PhotoSelectionRemoteDatasource>());
    });
    sl.registerLazySingleton<digital_album::DigitalAlbumRepository>([] {
        return std::make_shared<digital_album::DigitalAlbumRepositoryImpl>(
            sl.getShared<digital_album::DigitalAlbumRemoteDatasource>());
    });
    sl.registerLazySingleton<portfolio::PortfolioRepository>([] {
        return std::make_shared<portfolio::PortfolioRepositoryImpl>(sl.getShared<portfolio::PortfolioRemoteDataSource>());
    });
    // Used by the application-wide distribution container and by the one each distribution tab
    // makes for itself; they all work on this single repository.
    sl.registerLazySingleton<distribution::DistributionRepository>([] {
        return std::make_shared<distribution::DistributionRepositoryImpl>(
            sl.getShared<distribution::DistributionRemoteDatasource>());
    });
    // Written out in full, but with the same effect as registerUseCaseOf: a use case over the one
    // shared home repository.
    sl.registerLazySingleton<home::CreateProjectUseCase>(
        [] { return std::make_shared<home::CreateProjectUseCase>(sl.getShared<home::HomeRepository>()); });
    sl.registerLazySingleton<home::GetProjectsUseCase>(
        [] { return std::make_shared<home::GetProjectsUseCase>(sl.getShared<home::HomeRepository>()); });
    sl.registerLazySingleton<home::UpdateProjectUseCase>(
        [] { return std::make_shared<home::UpdateProjectUseCase>(sl.getShared<home::HomeRepository>()); });
    sl.registerLazySingleton<photo_selection::CreateRawFileReferencesUsecase>([] {
        return std::make_shared<photo_selection::CreateRawFileReferencesUsecase>(
            sl.getShared<photo_selection::PhotoSelectionRepo>());
    });
    sl.registerLazySingleton<photo_selection::DeleteRawFileReferencesUsecase>([] {
        return std::make_shared<photo_selection::DeleteRawFileReferencesUsecase>(
            sl.getShared<photo_selection::PhotoSelectionRepo>());
    });
    sl.registerLazySingleton<photo_selection::GetPhotoSelectionProjectUsecase>([] {
        return std::make_shared<photo_selection::GetPhotoSelectionProjectUsecase>(
            sl.getShared<photo_selection::PhotoSelectionRepo>());
    });
    sl.registerLazySingleton<photo_selection::UploadRawFileUsecase>([] {
        return std::make_shared<photo_selection::UploadRawFileUsecase>(
            sl.getShared<photo_selection::PhotoSelectionRepo>());
    });
    sl.registerLazySingleton<photo_selection::CreateRemoteFilesUsecase>([] {
        return std::make_shared<photo_selection::CreateRemoteFilesUsecase>(
            sl.getShared<photo_selection::PhotoSelectionRepo>());
    });
    sl.registerLazySingleton<photo_selection::DeleteRemoteFilesUsecase>([] {
        return std::make_shared<photo_selection::DeleteRemoteFilesUsecase>(
            sl.getShared<photo_selection::PhotoSelectionRepo>());
    });
    sl.registerLazySingleton<auth::LoginUsecase>(
        [] { return std::make_shared<auth::LoginUsecase>(sl.getShared<auth::AuthenticationRepo>()); });
    sl.registerLazySingleton<auth::SignupUsecase>(
        [] { return std::make_shared<auth::SignupUsecase>(sl.getShared<auth::AuthenticationRepo>()); });
    sl.registerLazySingleton<auth::ForgotPasswordUsecase>(
        [] { return std::make_shared<auth::ForgotPasswordUsecase>(sl.getShared<auth::AuthenticationRepo>()); });
    sl.registerLazySingleton<auth::GetUserUsercase>(
        [] { return std::make_shared<auth::GetUserUsercase>(sl.getShared<auth::AuthenticationRepo>()); });
    registerUseCaseOf<digital_album::CreateDigitalAlbumUsecase, digital_album::DigitalAlbumRepository>();
    // This use case is constructed without a repository, so registerUseCaseOf, which passes one
    // every time, does not fit.
    sl.registerLazySingleton<digital_album::GetDigitalAlbumUsecase>(
        [] { return std::make_shared<digital_album::GetDigitalAlbumUsecase>(); });
    registerUseCaseOf<digital_album::AddPageToAlbumUsecase, digital_album::DigitalAlbumRepository>();
    registerUseCaseOf<digital_album::GenerateDigitalAlbumUsecase, digital_album::DigitalAlbumRepository>();
    registerUseCaseOf<digital_album::ShareDigitalAlbumUsecase, digital_album::DigitalAlbumRepository>();
    registerUseCaseOf<portfolio::CreatePortfolioUseCase, portfolio::PortfolioRepository>();
    registerUseCaseOf<portfolio::UpdatePortfolioUseCase, portfolio::PortfolioRepository>();
    registerUseCaseOf<portfolio::GetPortfoliosUseCase, portfolio::PortfolioRepository>();
    registerUseCaseOf<portfolio::DeletePortfolioUseCase, portfolio::PortfolioRepository>();
    registerUseCaseOf<portfolio::PublishPortfolioUseCase, portfolio::PortfolioRepository>();
    registerUseCaseOf<portfolio::ArchivePortfolioUseCase, portfolio::PortfolioRepository>();
    // Also built without a repository, so it is registered by hand among the helper's calls.
    sl.registerLazySingleton<portfolio::DuplicatePortfolioUseCase>(
        [] { return std::make_shared<portfolio::DuplicatePortfolioUseCase>(); });
    registerUseCaseOf<distribution::GetDistributionUseCase, distribution::DistributionRepository>();
    registerUseCaseOf<distribution::UpdateDistributionUseCase, distribution::DistributionRepository>();
    registerUseCaseOf<distribution::PublishDistributionUseCase, distribution::DistributionRepository>();
    registerUseCaseOf<distribution::UploadPhotosUseCase, distribution::DistributionRepository>();
    // One instance goes to the project, authentication, project detail and portfolio containers
    // and is also offered by the root view, so whatever it holds is the same for all of them. Keep
    // it a singleton: with separate instances a change made through one container would not reach
    // the others.
    sl.registerLazySingleton<core::SignedInUserService>([] { return std::make_shared<core::SignedInUserService>(); });
    sl.registerLazySingleton<skeleton::SkeletonBloc>([] { return std::make_shared<skeleton::SkeletonBloc>(); });
    // The parts are looked up into locals first because C++ does not fix the order in which
    // function arguments are evaluated, while statements run in sequence. If nothing was built
    // before, the first line builds its use case together with HomeRepository and
    // HomeRemoteDatasource, and the next two find that repository ready: three use cases, one
    // repository.
    sl.registerLazySingleton<home::ProjectBloc>([] {
        auto create = sl.getShared<home::CreateProjectUseCase>();
        auto get = sl.getShared<home::GetProjectsUseCase>();
        auto update = sl.getShared<home::UpdateProjectUseCase>();
        auto signedInUser = sl.getShared<core::SignedInUserService>();
        return std::make_shared<home::ProjectBloc>(std::move(create), std::move(get), std::move(update),
                                                   std::move(signedInUser));
    });
    // The same pattern with five parts. The service looked up last is the object that ProjectBloc
    // gets too, whichever of the two containers is built first.
    sl.registerLazySingleton<auth::AuthenticationBloc>([] {
        auto login = sl.getShared<auth::LoginUsecase>();
        auto signup = sl.getShared<auth::SignupUsecase>();
        auto forgotPassword = sl.getShared<auth::ForgotPasswordUsecase>();
        auto getUser = sl.getShared<auth::GetUserUsercase>();
        auto signedInUser = sl.getShared<core::SignedInUserService>();
        return std::make_shared<auth::AuthenticationBloc>(std::move(login), std::move(signup), std::move(forgotPassword),
                                                          std::move(getUser), std::move(signedInUser));
    });
    // Six use cases and, through them, a single PhotoSelectionRepo: the first look-up builds it if
    // needed and the other five reuse it.
    sl.registerLazySingleton<photo_selection::PhotoSelectionBloc>([] {
        auto createRaw = sl.getShared<photo_selection::CreateRawFileReferencesUsecase>();
        auto deleteRaw = sl.getShared<photo_selection::DeleteRawFileReferencesUsecase>();
        auto getProject = sl.getShared<photo_selection::GetPhotoSelectionProjectUsecase>();
        auto upload = sl.getShared<photo_selection::UploadRawFileUsecase>();
        auto createRemote = sl.getShared<photo_selection::CreateRemoteFilesUsecase>();
        auto deleteRemote = sl.getShared<photo_selection::DeleteRemoteFilesUsecase>();
        // The arguments follow the order of the look-ups above, so a further use case has to be
        // added in both places.
        return std::make_shared<photo_selection::PhotoSelectionBloc>(std::move(createRaw), std::move(deleteRaw),
            std::move(getProject), std::move(upload), std::move(createRemote), std::move(deleteRemote));
    });
    sl.registerLazySingleton<digital_album::DigitalAlbumBloc>([] {
        // The container holds the repository directly as well as through four of its use cases.
        // Both ways lead to the same object, since this look-up returns what the factories of
        // those use cases get.
        auto repository = sl.getShared<digital_album::DigitalAlbumRepository>();
        auto create = sl.getShared<digital_album::CreateDigitalAlbumUsecase>();
        auto get = sl.getShared<digital_album::GetDigitalAlbumUsecase>();
        auto addPage = sl.getShared<digital_album::AddPageToAlbumUsecase>();
        auto generate = sl.getShared<digital_album::GenerateDigitalAlbumUsecase>();
        auto share = sl.getShared<digital_album::ShareDigitalAlbumUsecase>();
        return std::make_shared<digital_album::DigitalAlbumBloc>(std::move(repository), std::move(create), std::move(get),
                                                                 std::move(addPage), std::move(generate),
                                                                 std::move(share));
    });
    sl.registerLazySingleton<skeleton::ProjectDetailBloc>([] {
        // The same instance that ProjectBloc uses, so both containers load projects through one
        // repository.
        auto getProjects = sl.getShared<home::GetProjectsUseCase>();
        auto signedInUser = sl.getShared<core::SignedInUserService>();
        // The arguments go in the opposite order to the look-ups: the user service first, then the
        // use case.
        return std::make_shared<skeleton::ProjectDetailBloc>(std::move(signedInUser), std::move(getProjects));
    });
    // This container takes the repository itself and not the distribution use cases. It is the
    // instance the root view offers; a distribution tab makes its own with the same argument
    // instead of looking this one up.
    sl.registerLazySingleton<distribution::DistributionBloc>([] {
        return std::make_shared<distribution::DistributionBloc>(sl.getShared<distribution::DistributionRepository>());
    });
    // The largest set: seven use cases and the user service. Six of the use cases share one
    // PortfolioRepository; DuplicatePortfolioUseCase is built without it.
    sl.registerLazySingleton<portfolio::PortfolioManagementBloc>([] {
        auto get = sl.getShared<portfolio::GetPortfoliosUseCase>();
        auto create = sl.getShared<portfolio::CreatePortfolioUseCase>();
        auto update = sl.getShared<portfolio::UpdatePortfolioUseCase>();
        // Named remove because delete is a C++ keyword.
        auto remove = sl.getShared<portfolio::DeletePortfolioUseCase>();
        auto publish = sl.getShared<portfolio::PublishPortfolioUseCase>();
        auto archive = sl.getShared<portfolio::ArchivePortfolioUseCase>();
        auto duplicate = sl.getShared<portfolio::DuplicatePortfolioUseCase>();
        auto signedInUser = sl.getShared<core::SignedInUserService>();
        return std::make_shared<portfolio::PortfolioManagementBloc>(
            std::move(get), std::move(create), std::move(update), std::move(remove), std::move(publish),
            std::move(archive), std::move(duplicate), std::move(signedInUser));
    });
    // Registered last but needed early: the root view's constructor looks it up directly, which
    // builds it there if nothing has done so before. Its position does not matter, since
    // registering and building are separate steps.
    sl.registerLazySingleton<core::NetworkConnectivityService>(
        [] { return std::make_shared<core::NetworkConnectivityService>(); });
}

} // namespace kv::container
