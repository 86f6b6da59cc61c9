// The pieces every handheld page is assembled from: the layout of a page, its refresh line,
// forms and submit buttons, and the small text helpers of the pages. No screen knowledge here.
#pragma once

#include <cstddef>
#include <string>

namespace zentova {

inline constexpr const char* kCRLF = "\r\n";

// Seconds before a page that waits for the waiter's input reloads itself under a fresh link.
inline constexpr int kLongRefresh = 301;

// A fresh GUID as 32 lowercase hexadecimal digits: request keys, browser IDs and the
// throw-away path segments of page links.
std::string NewNetGUID();

// The refresh element for `url` after `seconds`, ended by CR LF; nothing when the URL is empty.
std::string Redirection(int seconds, const std::string& url);

// Appends a line and CR LF to a page body.
void RLine(std::string& body, const std::string& line);

// The whole page: head with the refresh line and title, then the body in font size 6.
std::string AssemblePage(const std::string& title, const std::string& refreshLine, const std::string& body);

// How large a submit button is drawn.
enum class TButtonSize {
    Normal, // 14pt
    Keypad, // 18pt: keypads and tables
    SignIn, // 36pt, full width: the sign-in keypad
};

// A submit button with the parameter name and the caption as value; both are escaped.
std::string SubmitButton(const std::string& name, const std::string& caption, TButtonSize size = TButtonSize::Normal);

// The start of a form whose target is a fresh key, with a name when one is given.
std::string FormStart(const std::string& name = {});

// Empty text becomes "&nbsp;".
std::string MinBSP(const std::string& text);

// A table number padded to three characters: " 7 ", " 12", "123".
std::string TabToStr(std::size_t number);

// The text with every character replaced by the mask; unchanged when there is no mask ('\0').
std::string HashString(const std::string& text, char mask);

} // namespace zentova
