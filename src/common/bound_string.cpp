// BoundString: shortening a text pass by pass, word by word, until it fits.
#include "common/bound_string.h"

#include <algorithm>

namespace zentova {
namespace {

bool IsLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Everything but letters, digits and spaces; this includes every byte from "{" up.
bool IsSign(char c)
{
    return !(IsLowerLetter(c) || IsCapital(c) || IsDecimalDigit(c) || c == ' ');
}

bool IsLowerVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

bool IsSpace(char c)
{
    return c == ' ';
}

bool IsAny(char)
{
    return true;
}

using TCharacterClass = bool (*)(char);

// The pass order is part of the output: receipts must shorten the same name the same way.
constexpr TCharacterClass kPassesAfterCapitalising[] = {IsLowerVowel, IsSpace, IsLowerLetter, IsCapital, IsAny};

class TShortener {
public:
    TShortener(std::string text, int width, const TTextWidth& measure)
        : m_text(std::move(text)), m_width(std::max(width, 0)), m_measure(measure)
    {
    }

    bool Fits() const { return m_measure(m_text) <= m_width; }

    // Removes characters of one class until the text fits; false when the class runs out first.
    bool RemovePass(TCharacterClass inClass)
    {
        std::size_t position = 0;
        while (!Fits()) {
            const std::size_t at = FindWrapping(inClass, position);
            if (at == std::string::npos)
                return false;
            m_text.erase(at, 1);
            position = NextWord(at);
        }
        return true;
    }

    void CapitaliseWords()
    {
        for (std::size_t i = 1; i < m_text.size(); ++i) {
            if (m_text[i - 1] == ' ' && IsLowerLetter(m_text[i]))
                m_text[i] = static_cast<char>(m_text[i] - 'a' + 'A');
        }
    }

    const std::string& Text() const { return m_text; }

private:
    std::size_t Find(TCharacterClass inClass, std::size_t from, std::size_t to) const
    {
        for (std::size_t i = from; i < to; ++i) {
            if (inClass(m_text[i]))
                return i;
        }
        return std::string::npos;
    }

    std::size_t FindWrapping(TCharacterClass inClass, std::size_t position) const
    {
        position = std::min(position, m_text.size());
        const std::size_t at = Find(inClass, position, m_text.size());
        return at != std::string::npos ? at : Find(inClass, 0, position);
    }

    // Where the next word starts looking after a removal at `at`: the next space (or, in a text
    // without spaces, the next capital) at or after it; past the last word, the start of the text.
    std::size_t NextWord(std::size_t at) const
    {
        const bool hasSpace = m_text.find(' ') != std::string::npos;
        const std::size_t next = Find(hasSpace ? IsSpace : IsCapital, at, m_text.size());
        return next == std::string::npos ? 0 : next;
    }

    std::string m_text;
    int m_width;
    const TTextWidth& m_measure;
};

} // namespace

std::string BoundString(const std::string& text, int width, const TTextWidth& measure)
{
    TShortener shortener(text, width, measure);
    if (shortener.Fits() || shortener.RemovePass(IsSign))
        return shortener.Text();
    shortener.CapitaliseWords();
    if (shortener.Fits())
        return shortener.Text();
    for (const TCharacterClass inClass : kPassesAfterCapitalising) {
        if (shortener.RemovePass(inClass))
            break;
    }
    return shortener.Text();
}

} // namespace zentova
