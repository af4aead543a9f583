#pragma once

#include <cstddef>

/** Names and texts that come from files or devices pass through here before they become
    juce::Strings: the framework copies such bytes unchecked, and its backward steps through an
    invalid sequence run off the start of the text. Strict means well-formed UTF-8 in its shortest
    form, no surrogate halves, nothing beyond U+10FFFF, and no zero byte. */

/** How many of size bytes, from the start, are whole strict UTF-8 characters: the length before
    the first zero byte or the first byte that does not start or continue a valid character. */
std::size_t strictUtf8PrefixLength (const void* data, std::size_t size) noexcept;

/** Whether all size bytes are strict UTF-8 text that every text operation can walk safely. */
bool isStrictUtf8 (const void* data, std::size_t size) noexcept;
