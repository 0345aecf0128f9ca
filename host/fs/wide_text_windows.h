#pragma once

#include <string>

namespace quorrel::fs {

// Names and paths between the system's UTF-16 and the host's WTF-8 (see
// wtf8_text.h): an unpaired surrogate in a name comes and goes as it is.
std::wstring toWide(const std::string& utf8);

std::string fromWide(const wchar_t* text, int length = -1);

// A path as the system's wide functions take it. One too long for MAX_PATH
// goes in its extended form ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// made from its full path, so that "/", "." and ".." still mean what they mean
// in a short path.
std::wstring toSystemPath(const std::string& utf8);

}  // namespace quorrel::fs
