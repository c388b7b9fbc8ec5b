/*
 * Keeps a length byte beside an array of N characters, with no heap and no terminating NUL, so
 * text should leave through view() or str() and not as a C string from data(). Constructors from
 * text and assignments go through assign(), while additions write at length_; both cut to the room
 * there is, which keeps length_ at most N. Shortening only lowers length_, so bytes beyond it may
 * be left from earlier values and carry no meaning.
 */
#pragma once
// A length-prefixed byte string of at most N characters, held in fixed storage.
// Every assignment or append cuts silently at N: too long a value loses its tail, never fails.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
class ShortString {
  // The upper bound is what the one-byte length_ can count.
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

 public:
  static constexpr std::size_t kCapacity = N;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { assign(text); }  // NOLINT: implicit by design
  // Reads up to the first NUL and needs a non-null pointer; text with NULs inside must come as a
  // string_view.
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT
  template <std::size_t M>
  constexpr ShortString(const ShortString<M>& other) { assign(other.view()); }  // NOLINT

  constexpr void assign(std::string_view text) {
    // The minimum is taken before narrowing: 300 characters into N = 255 give 255, whereas 300
    // narrowed first would be 44.
    length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::copy_n(text.data(), length_, chars_.data());
  }
  constexpr ShortString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  constexpr ShortString& operator=(const char* text) { return *this = std::string_view(text); }
  constexpr void append(std::string_view text) {
    // Cannot go below zero, since length_ never exceeds N. With N = 5, "xy" leaves room for 3, so
    // appending "12345" gives "xy123".
    const std::size_t room = N - length_;
    const std::size_t count = std::min(text.size(), room);
    std::copy_n(text.data(), count, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + count);
  }
  template <std::size_t M>
  constexpr void append(const ShortString<M>& other) { append(other.view()); }
  constexpr void push_back(char c) {
    if (length_ < N) chars_[length_++] = c;
  }
  constexpr ShortString& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  constexpr ShortString& operator+=(char c) {
    push_back(c);
    return *this;
  }
  // Drops up to count characters from the end.
  constexpr void pop_back(std::size_t count = 1) {
    length_ = static_cast<std::uint8_t>(length_ - std::min<std::size_t>(count, length_));
  }
  constexpr void clear() { length_ = 0; }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  // The index is not checked and should be below size(); writing through the other overload does
  // not change the length.
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr char& operator[](std::size_t i) { return chars_[i]; }
  // The string must not be empty.
  constexpr char back() const { return chars_[length_ - 1]; }
  constexpr const char* data() const { return chars_.data(); }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  constexpr operator std::string_view() const { return view(); }  // NOLINT

  // Compares the views, so leftover bytes beyond length_ do not count.
  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
  friend constexpr bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend constexpr bool operator==(const ShortString& a, const char* b) {
    return a.view() == std::string_view(b);
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, N> chars_{};
};

using Str255 = ShortString<255>;

}  // namespace platform
