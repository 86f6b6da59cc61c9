// A handheld's browser reduced to what the ordering pages use: it fetches a page over plain
// HTTP (one connection a request, read to its close), reads its title, its refresh line and its
// forms, follows a refresh and submits a form by one of its buttons the way a browser builds the
// address (the form's inputs and the pressed button, form-encoded, relative to the page).
#pragma once

#include "net/socket_layer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zentova::bench {

struct TPageInput {
    std::string type; // "submit", "hidden", "text"
    std::string name;
    std::string value;
};

struct TPageForm {
    std::string action;
    std::vector<TPageInput> inputs;
};

struct TBrowserPage {
    int status = 0;
    std::string title;
    int refreshSeconds = -1; // none
    std::string refreshURL;
    std::vector<TPageForm> forms;
    std::string html;
};

namespace browser_detail {

inline std::string Unescape(const std::string& text)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#39;", '\''}, {"&#039;", '\''}};
    std::string plain;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (text[at] == '&') {
            for (const auto& [entity, character] : kEntities) {
                if (text.compare(at, std::char_traits<char>::length(entity), entity) == 0) {
                    plain += character;
                    at += std::char_traits<char>::length(entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            plain += text[at++];
    }
    return plain;
}

inline std::string Lower(std::string text)
{
    for (char& character : text)
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    return text;
}

// The value of attribute `name` in a tag's text (double-quoted), unescaped; none when absent.
inline std::optional<std::string> Attribute(const std::string& tag, const std::string& name)
{
    const std::string lower = Lower(tag);
    const std::string key = " " + name + "=\"";
    const std::size_t at = lower.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + key.size();
    const std::size_t end = tag.find('"', start);
    if (end == std::string::npos)
        return std::nullopt;
    return Unescape(tag.substr(start, end - start));
}

inline std::string FormEncode(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char character : text) {
        if (std::isalnum(character) || character == '*' || character == '-' || character == '.' || character == '_')
            encoded += static_cast<char>(character);
        else if (character == ' ')
            encoded += '+';
        else
            encoded += std::string{'%', kHex[character >> 4], kHex[character & 15]};
    }
    return encoded;
}

} // namespace browser_detail

// Reads a page's title, refresh line and forms from its HTML. Tags written by script
// (document.write) are not seen, as with a browser without script.
inline void ReadPage(TBrowserPage& page)
{
    using namespace browser_detail;
    const std::string& html = page.html;
    const std::string lower = Lower(html);
    if (const std::size_t at = lower.find("<title>"); at != std::string::npos) {
        const std::size_t end = lower.find("</title>", at);
        page.title = Unescape(html.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7));
    }
    if (const std::size_t at = lower.find("http-equiv=\"refresh\""); at != std::string::npos) {
        const std::size_t tagEnd = html.find('>', at);
        if (const auto content = Attribute(html.substr(at - 1, tagEnd - at + 1), "content")) {
            page.refreshSeconds = std::atoi(content->c_str());
            if (const std::size_t url = Lower(*content).find("url="); url != std::string::npos)
                page.refreshURL = content->substr(url + 4);
        }
    }
    bool inScript = false;
    for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
        const std::size_t end = html.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string tag = html.substr(at, end - at + 1);
        const std::string lowerTag = Lower(tag);
        if (lowerTag.starts_with("<script"))
            inScript = true;
        else if (lowerTag.starts_with("</script"))
            inScript = false;
        if (inScript)
            continue;
        if (lowerTag.starts_with("<form")) {
            page.forms.push_back({Attribute(tag, "action").value_or(""), {}});
        } else if (lowerTag.starts_with("<input") && !page.forms.empty()) {
            page.forms.back().inputs.push_back({Lower(Attribute(tag, "type").value_or("text")),
                                                Attribute(tag, "name").value_or(""),
                                                Attribute(tag, "value").value_or("")});
        }
    }
}

// A target resolved against the page's own path, as a relative link is.
inline std::string ResolveTarget(const std::string& pagePath, const std::string& link)
{
    if (!link.empty() && link[0] == '/')
        return link;
    const std::string path = pagePath.substr(0, pagePath.find('?'));
    return path.substr(0, path.rfind('/') + 1) + link;
}

// The target a browser asks for when the button `name` = `value` of the page is pressed; none
// when the page has no such button.
inline std::optional<std::string> SubmitTarget(const TBrowserPage& page, const std::string& pagePath,
                                               const std::string& name, const std::string& value)
{
    using browser_detail::FormEncode;
    for (const TPageForm& form : page.forms) {
        for (const TPageInput& pressed : form.inputs) {
            if (pressed.type != "submit" || pressed.name != name || pressed.value != value)
                continue;
            std::string query;
            for (const TPageInput& input : form.inputs) {
                if (input.name.empty() || (input.type == "submit" && &input != &pressed))
                    continue;
                query += (query.empty() ? "" : "&") + FormEncode(input.name) + "=" + FormEncode(input.value);
            }
            return ResolveTarget(pagePath, form.action) + "?" + query;
        }
    }
    return std::nullopt;
}

// GET `target` from the loopback port; the whole answer is read before it returns. An answer
// that is not complete within `timeoutMs` gives status 0. `from` is the loopback address the
// browser calls from (another phone on the shop's network); empty for the usual one.
inline TBrowserPage FetchPage(int port, const std::string& target, int timeoutMs, const std::string& from = {})
{
    TBrowserPage page;
    TSocketAddress address;
    if (!SocketResolve("127.0.0.1:" + std::to_string(port), address))
        return page;
    const TSocket socket = from.empty() ? SocketOpen(0) : SocketOpenFrom(from);
    if (socket == kInvalidSocket)
        return page;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto left = [&] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    std::string answer;
    bool complete = false;
    if (SocketConnect(socket, address, timeoutMs)) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        std::size_t sent = 0;
        while (sent < request.size() && left() > 0) {
            const int count = SocketWrite(socket, request.data() + sent, static_cast<int>(request.size() - sent));
            if (count < 0)
                break;
            if (count == 0)
                SocketWaitWritable(socket, left());
            sent += static_cast<std::size_t>(count);
        }
        char buffer[16384];
        while (sent == request.size() && left() > 0) {
            const int count = SocketRead(socket, buffer, sizeof buffer);
            if (count < 0) {
                complete = SocketLastError() == TSocketError::ConnectionClosed;
                break;
            }
            if (count == 0)
                SocketWaitReadable(socket, left());
            answer.append(buffer, static_cast<std::size_t>(count));
        }
    }
    SocketClose(socket);
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (!complete || headEnd == std::string::npos || answer.compare(0, 5, "HTTP/") != 0)
        return page;
    page.status = std::atoi(answer.c_str() + answer.find(' ') + 1);
    page.html = answer.substr(headEnd + 4);
    ReadPage(page);
    return page;
}

} // namespace zentova::bench
