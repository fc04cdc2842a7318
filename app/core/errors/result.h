// The answer of a data source, repository or use case: a failure or a value, never a throw.
#pragma once

#include "core/errors/failures.h"

#include <concepts>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace kv::core {

// The value of an operation that answers nothing.
struct Unit {
    bool operator==(const Unit&) const = default;
};
inline constexpr Unit unit{};

template <class T>
class Result {
public:
    using ValueType = T;

    // A failure of any kind; Result<T> r = makeServerFailure("...") works.
    template <class F>
        requires std::derived_from<F, Failure>
    Result(std::shared_ptr<F> failure) : m_data(std::in_place_index<0>, std::move(failure))
    {
        if (!std::get<FailurePtr>(m_data))
            throw std::invalid_argument("Result: null failure");
    }

    // A value.
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Result>
                 && !std::is_convertible_v<U &&, FailurePtr>)
    Result(U&& value) : m_data(std::in_place_index<1>, std::forward<U>(value))
    {}

    static Result ofFailure(FailurePtr failure) { return Result(std::move(failure)); }
    static Result ofValue(T value) { return Result(std::move(value)); }

    bool isFailure() const { return m_data.index() == 0; }
    bool isValue() const { return m_data.index() == 1; }

    // Only on the failure arm.
    const FailurePtr& failure() const { return std::get<0>(m_data); }
    // Only on the value arm.
    const T& value() const& { return std::get<1>(m_data); }
    T& value() & { return std::get<1>(m_data); }
    T&& value() && { return std::get<1>(std::move(m_data)); }

    // Calls the matching function and answers what it answers.
    template <class OnFailure, class OnValue>
    decltype(auto) fold(OnFailure&& onFailure, OnValue&& onValue) const&
    {
        if (isFailure())
            return std::forward<OnFailure>(onFailure)(failure());
        return std::forward<OnValue>(onValue)(value());
    }
    template <class OnFailure, class OnValue>
    decltype(auto) fold(OnFailure&& onFailure, OnValue&& onValue) &&
    {
        if (isFailure())
            return std::forward<OnFailure>(onFailure)(failure());
        return std::forward<OnValue>(onValue)(std::move(*this).value());
    }

    // The same value arm converted, or the very same failure object.
    template <class F>
    auto map(F&& convert) const& -> Result<std::invoke_result_t<F, const T&>>
    {
        if (isFailure())
            return failure();
        return std::forward<F>(convert)(value());
    }

    // Results compare arm by arm; failures by identity.
    bool operator==(const Result& other) const = default;

private:
    std::variant<FailurePtr, T> m_data;
};

} // namespace kv::core
