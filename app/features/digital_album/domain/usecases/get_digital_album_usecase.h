// Handed to the album container with the others; it holds nothing and nothing calls it, since
// the container reads single albums through the repository.
#pragma once

namespace kv::digital_album {

class GetDigitalAlbumUsecase {};

} // namespace kv::digital_album
