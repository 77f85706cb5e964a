// The limits of every listing, in one place for the tools that print, check
// and repair listings and for the page headers that describe them.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of the first line of every listing.
inline constexpr std::uint32_t FIRST_LINE_NUMBER = 1000;

// Line numbers are 32-bit signed: the last line a listing can carry.
inline constexpr std::uint32_t LAST_LINE_NUMBER = 2147483647;

// Each listing line carries twelve bytes: its 24 code letters, two to a byte.
inline constexpr std::size_t LINE_BYTES = 12;

// The most bytes one listing holds, on lines FIRST_LINE_NUMBER to
// LAST_LINE_NUMBER: 25769791776.
inline constexpr std::uint64_t LISTING_BYTES_MAX =
    (std::uint64_t{LAST_LINE_NUMBER} - FIRST_LINE_NUMBER + 1) * LINE_BYTES;
