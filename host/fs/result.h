/*
 * Holds either a value or an error text in one variant. Callers must ask ok() before value() or
 * error(), since reading the absent one throws std::bad_variant_access. Done is the form for
 * commands without a value.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quorrel::fs {

// A value or the error text that the page is shown instead of it.
template <typename T>
class Result {
public:
    // The index picks the alternative, so Result<std::string> can tell its two strings apart.
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(std::string error) {
        return Result(std::in_place_index<1>, std::move(error));
    }

    bool ok() const { return state_.index() == 0; }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const std::string& error() const { return std::get<1>(state_); }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> tag, V&& v) : state_(tag, std::forward<V>(v)) {}

    std::variant<T, std::string> state_;
};

using Done = Result<std::monostate>;

inline Done done() {
    return Done::success({});
}

}  // namespace quorrel::fs
