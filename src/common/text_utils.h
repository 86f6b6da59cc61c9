// Small operations on single-byte (Latin-1) text: case-blind search and compare, splitting,
// clean-up of captions. Number texts are in number_text.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zentova {

// Latin-1 case mapping (A-Z and the accented letters of the upper half).
char UpperCase(char character);
char LowerCase(char character);
std::string UpperCase(const std::string& text);
std::string LowerCase(const std::string& text);

enum class TAmpersands { Drop, Keep };

// Caption clean-up: carriage return becomes a space, line feed is dropped, and "&" is dropped
// unless kept.
std::string WipeSC(const std::string& text, TAmpersands ampersands = TAmpersands::Drop);

// 1-based position of the first occurrence of part in text ignoring case; 0 when none (or part
// is empty).
std::size_t SubPos(const std::string& part, const std::string& text);

// Every occurrence of find (ignoring case) replaced, scanning left to right without overlap.
std::string SubReplace(const std::string& find, const std::string& replace, const std::string& text);

// The pieces between separators; a final separator is optional ("a;b" and "a;b;" give a, b) and
// an empty text gives no pieces.
std::vector<std::string> TokenizeString(const std::string& text, char separator);
// Every piece between separators, empty ones included: "a;;b;" gives a, "", b, "" and an empty
// text one empty piece. For fields whose place counts.
std::vector<std::string> SplitAt(const std::string& text, char separator);

enum class TMatch { Loose, Exact };
enum class TSpaces { Remove, Keep };

// Compares ignoring case. A loose match first removes everything but letters and digits (spaces
// stay when kept), so "Fish & Chips" loosely equals "fishchips".
bool EqualStrings(const std::string& a, const std::string& b, TMatch match = TMatch::Loose,
                  TSpaces spaces = TSpaces::Remove);

// "0".."9" only.
bool IsNumeric(char character);

// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char character);

// The ASCII letters, digits and spaces of the text; everything else is a special character.
std::string RemoveSpecialCharacters(const std::string& text);

// Text made safe to place inside HTML: & < > " ' as character references.
std::string HTMLEscape(const std::string& text);

} // namespace zentova
