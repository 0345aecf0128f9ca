#pragma once

#include <string>

namespace quorrel::fs {

std::wstring toWide(const std::string& utf8);

// Unpaired surrogates in a system name become U+FFFD.
std::string fromWide(const wchar_t* text, int length = -1);

}  // namespace quorrel::fs
