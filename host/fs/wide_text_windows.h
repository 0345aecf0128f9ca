#pragma once

#include <string>

namespace quorrel::fs {

std::wstring toWide(const std::string& utf8);

// Unpaired surrogates in a system name become U+FFFD.
std::string fromWide(const wchar_t* text, int length = -1);

// A path as the system's wide functions take it. One too long for MAX_PATH
// goes in its extended form ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// made from its full path, so that "/", "." and ".." still mean what they mean
// in a short path.
std::wstring toSystemPath(const std::string& utf8);

}  // namespace quorrel::fs
