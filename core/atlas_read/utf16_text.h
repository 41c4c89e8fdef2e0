#pragma once
// Some tools save atlases as UTF-16 (Windows editors among them, with a
// byte order mark); the readers take UTF-8, so such text is transcoded
// first.

#include <optional>
#include <string>
#include <string_view>

enum class ByteOrder { Little, Big };

// UTF-16 bytes (without their byte order mark) as UTF-8, or nothing when
// they are not UTF-16: an odd count of bytes, or a surrogate without its
// other half.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, ByteOrder order);
