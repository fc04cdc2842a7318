#pragma once

namespace kv::portfolio {

// Holds nothing and offers nothing: the container keeps it and never calls it. There is no
// duplication of portfolios.
class DuplicatePortfolioUseCase {};

} // namespace kv::portfolio
