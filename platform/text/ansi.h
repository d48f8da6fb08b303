#pragma once
// Byte strings in the tools' code pages. The tools keep every text as bytes
// (lengths, chunks and counters count bytes); QString appears only at a
// widget's edge.

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// Bytes in the tool's ANSI code page (936 or 950).
using AnsiString = std::string;

enum class CodePage { Cp936, Cp950 };

// The code page of this program's texts; 936 unless a program sets 950 at start.
CodePage defaultCodePage();
void setDefaultCodePage(CodePage cp);

// Any byte sequence converts; bytes that are not valid in the code page
// come out as U+FFFD, one per bad byte.
QString toQString(std::string_view bytes, CodePage cp);
QString toQString(std::string_view bytes);
// Characters the code page lacks become '?', as the system's conversion does.
AnsiString fromQString(const QString& text, CodePage cp);
AnsiString fromQString(const QString& text);

// A UTF-8 literal of the sources as bytes of the default code page:
// ansi("串口未打开。") is the 12 bytes the original program held.
AnsiString ansi(std::string_view utf8);
AnsiString ansi(std::string_view utf8, CodePage cp);

// Size in bytes (1 or 2) of the character that starts at pos: 2 for a lead
// byte (0x81-0xFE) followed by a trail byte (0x40-0xFE, not 0x7F).
std::size_t charSizeAt(std::string_view bytes, std::size_t pos);

} // namespace platform
