// SPDX-License-Identifier: MIT
// The byte classes of Shift-JIS text (code page 932). A lead byte begins a
// double-byte character when a trail byte follows it; a single byte is a
// character by itself (ASCII and the half-width katakana 0xA1-0xDF). The
// bytes 0x80, 0xA0 and 0xFD-0xFF are none of these.
#pragma once

namespace platform {

constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc); }
constexpr bool is_sjis_trail(unsigned char b) { return b >= 0x40 && b <= 0xfc && b != 0x7f; }
constexpr bool is_sjis_single(unsigned char b) { return b < 0x80 || (b >= 0xa1 && b <= 0xdf); }

}  // namespace platform
