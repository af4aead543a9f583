#pragma once

#include <cstddef>

/** Whether size bytes are text that every text operation can walk safely, in either direction:
    well-formed UTF-8 in its shortest form, no surrogate halves, nothing beyond U+10FFFF, and no
    zero byte. Names and texts that come from files or devices pass this before they become
    juce::Strings: the framework copies such bytes unchecked, and its backward steps through an
    invalid sequence run off the start of the text. */
bool isStrictUtf8 (const void* data, std::size_t size) noexcept;
