// Result: the value of a calculation, or the reason it has none. Every calculation module of the
// suite signals "no result" this one way: a zero divisor, a square root of a negative, a figure
// beyond single precision or beyond a 16-bit integer. It reads like std::optional (has_value,
// operator bool, *, ->, value_or); why() says which reason, for screens that word them differently.
#pragma once

#include <cassert>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace hv {

// The reason of a calculation that only knows "no value".
enum class NoValue { kUndefined };

template <typename T, typename Why = NoValue>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit, as a returned value
  Result(Why why) : v_(why) {}               // NOLINT: implicit, as a returned reason
  // An optional of the console's number helpers (RoundToInt16, say) as a result without a reason.
  template <typename W = Why, typename = std::enable_if_t<std::is_same_v<W, NoValue>>>
  Result(const std::optional<T>& value)  // NOLINT: implicit, as a returned value
      : v_(value ? std::variant<T, Why>(*value) : std::variant<T, Why>(NoValue::kUndefined)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const {
    assert(has_value());
    return std::get<0>(v_);
  }
  const T* operator->() const { return &**this; }
  const T& value() const { return std::get<0>(v_); }  // throws when there is no value
  T value_or(T other) const { return has_value() ? **this : std::move(other); }
  // The reason there is no value; nullopt when there is one.
  std::optional<Why> why() const {
    if (has_value()) return std::nullopt;
    return std::get<1>(v_);
  }

  // As std::optional: equal to a value only when it holds an equal one.
  template <typename U>
  requires(!std::is_same_v<U, Result> && std::equality_comparable_with<T, U>) friend bool
  operator==(const Result& r, const U& other) {
    return r.has_value() && *r == other;
  }

 private:
  std::variant<T, Why> v_;
};

// "No value" for a Result<T> whose reason is not worded: `return hv::kNoResult;`.
inline constexpr NoValue kNoResult = NoValue::kUndefined;

}  // namespace hv
