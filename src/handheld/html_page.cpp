// Page layout and the small text helpers of the handheld pages.
#include "handheld/html_page.h"

#include "common/text_utils.h"

#include <random>

namespace zentova {

std::string NewNetGUID()
{
    // One generator per thread, seeded once from std::random_device, so connection threads and the
    // main thread each draw keys without sharing generator state.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    // Two 64-bit draws make the 32 digits: each inner step emits the low four bits and shifts
    // right by four, so 16 digits consume exactly one draw, least significant nibble first.
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = generator();
        for (int digit = 0; digit < 16; ++digit, bits >>= 4)
            text += kDigits[bits & 0xF];
    }
    return text;
}

std::string Redirection(int seconds, const std::string& url)
{
    // An empty URL yields no refresh element at all, so a page assembled with it never reloads by
    // itself.
    if (url.empty())
        return {};
    // Example: Redirection(301, "x") gives CONTENT="301; URL=x" followed by CR LF; the URL is
    // HTML-escaped, the seconds are not quoted apart.
    return "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"" + std::to_string(seconds) + "; URL=" + HTMLEscape(url) + "\">" +
           kCRLF;
}

void RLine(std::string& body, const std::string& line)
{
    body += line;
    body += kCRLF;
}

std::string AssemblePage(const std::string& title, const std::string& refreshLine, const std::string& body)
{
    // The viewport and style lines make the pages usable on a phone; they carry no names or values.
    static const std::string kPhoneHead =
        std::string("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") + kCRLF +
        "<style>body{font-family:sans-serif;margin:8px}"
        "input[type=submit]{min-height:48px;min-width:64px;margin:3px;padding:6px 10px}"
        "input.signin{width:100%;min-height:96px}"
        "table{border-collapse:collapse}td{padding:2px}</style>" +
        kCRLF;
    std::string page;
    // Room for the body plus a fixed margin for the head and closing tags, reserved before the
    // appends.
    page.reserve(body.size() + 512);
    page += std::string("<html>") + kCRLF + "<head>" + kCRLF;
    // Inserted verbatim: it already carries its own CR LF from Redirection, and an empty string
    // adds nothing.
    page += refreshLine;
    page += "<title>" + HTMLEscape(title) + "</title>" + kCRLF;
    page += kPhoneHead;
    page += std::string("</head>") + kCRLF + "<body>" + kCRLF + "<font size=\"6\">" + kCRLF;
    page += body;
    page += std::string("</font>") + kCRLF + "</body>" + kCRLF + "</html>";
    return page;
}

std::string SubmitButton(const std::string& name, const std::string& caption, TButtonSize size)
{
    std::string style;
    // The switch has no default, so a value outside the three sizes gets no style attribute.
    switch (size) {
    case TButtonSize::Normal:
        style = "style=\"font-size:14pt\"";
        break;
    case TButtonSize::Keypad:
        style = "style=\"font-size:18pt\"";
        break;
    case TButtonSize::SignIn:
        style = "class=\"signin\" style=\"font-size:36pt\"";
        break;
    }
    return "<input type=\"submit\" name=\"" + HTMLEscape(name) + "\" value=\"" + HTMLEscape(caption) + "\" " + style +
           ">";
}

std::string FormStart(const std::string& name)
{
    std::string form = "<form";
    if (!name.empty())
        form += " name=\"" + HTMLEscape(name) + "\"";
    // The action is a fresh key on every call, so each form submits to a path not used before.
    return form + " action=\"" + NewNetGUID() + "\" method=\"get\">";
}

std::string MinBSP(const std::string& text)
{
    // Non-empty text is returned as it is, without escaping.
    return text.empty() ? "&nbsp;" : text;
}

std::string TabToStr(std::size_t number)
{
    // Examples: 7 gives " 7 ", 12 gives " 12", and 1234 stays "1234", since longer numbers are
    // never cut.
    std::string text = std::to_string(number);
    if (text.size() == 1)
        return " " + text + " ";
    if (text.size() == 2)
        return " " + text;
    return text;
}

std::string HashString(const std::string& text, char mask)
{
    // The length is kept: "1234" with mask '*' gives "****".
    return mask == '\0' ? text : std::string(text.size(), mask);
}

} // namespace zentova
