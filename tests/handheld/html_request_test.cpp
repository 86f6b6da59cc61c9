/*
 * Checks how a request text from an instance is split and decoded into key, path and ordered
 * parameters, and how the parameters are looked up. It also checks the small page builders (table
 * numbers, blank cells, masking, refresh tags, keys) and how they fit into a whole page.
 */
#include "handheld/html_page.h"
#include "handheld/html_request.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// 32 characters, the key length: the parser takes the first 32 characters as the key and the rest
// as path and query.
const std::string kKey(32, 'k');

TEST(HTMLRequest, KeyPathAndParametersInOrder)
{
    // Both '&' and ';' separate parameters, and '+' decodes to a space, so "+12" becomes " 12".
    const THTMLRequest request = ParseHTMLRequest(kKey + "/abc?userid=7&table=+12;goback=No+Change");
    EXPECT_EQ(request.key, kKey);
    EXPECT_EQ(request.path, "/abc");
    ASSERT_EQ(request.parameters.size(), 3u);
    EXPECT_EQ(request.parameters[0].name, "userid");
    EXPECT_EQ(request.parameters[1].value, " 12");
    EXPECT_EQ(request.parameters[2].value, "No Change");
    EXPECT_EQ(request.ParameterList(), "userid=7;table= 12;goback=No Change");
}

// '+' becomes a space, while "%2B" stays a plus. "%A0" becomes a plain space. A '%' not followed
// by two hex digits is kept as it is.
TEST(HTMLRequest, DecodesPercentPlusAndNoBreakSpace)
{
    struct Case {
        const char* query;
        const char* value;
    } cases[] = {
        {"touchclick=%25", "%"},
        {"v=a+b", "a b"},
        {"v=%2B", "+"},                 // an encoded plus stays a plus
        {"v=Fish%3B+Chips", "Fish; Chips"}, // an encoded separator stays in its value
        {"v=a%3Db", "a=b"},
        {"v=%A0x", " x"},
        {"v=50%", "50%"},               // a "%" without two digits is kept
        {"v=%4", "%4"},
        {"v=%zz", "%zz"},
    };
    for (const Case& c : cases) {
        const THTMLRequest request = ParseHTMLRequest(kKey + "/p?" + c.query);
        ASSERT_EQ(request.parameters.size(), 1u) << c.query;
        EXPECT_EQ(request.parameters[0].value, c.value) << c.query;
    }
}

TEST(HTMLRequest, WithoutQueryOrKeyTail)
{
    EXPECT_TRUE(ParseHTMLRequest(kKey + "/only/path").parameters.empty());
    EXPECT_EQ(ParseHTMLRequest(kKey + "/only/path").path, "/only/path");
    // A text shorter than a key becomes the whole key, with an empty path.
    const THTMLRequest shortText = ParseHTMLRequest("abc");
    EXPECT_EQ(shortText.key, "abc");
    EXPECT_EQ(shortText.path, "");
}

TEST(HTMLRequest, FindParamTakesTheLastNameContainingThePart)
{
    // FindParam matches part of a name and takes the last match: both removeitem3 (index 0) and
    // removeitem5 (index 2) match, so it returns 2.
    const THTMLRequest request = ParseHTMLRequest(kKey + "/p?removeitem3=Rem&x=1&removeitem5=Rem&cashupnow=");
    EXPECT_EQ(request.FindParam("removeitem"), 2);
    EXPECT_EQ(request.FindParamName("removeitem"), "removeitem5");
    EXPECT_EQ(request.FindParam("table"), -1);
    EXPECT_EQ(request.FindParamName("table"), "");
    // Present but empty counts as not given.
    EXPECT_EQ(request.FindParam("cashupnow"), 3);
    EXPECT_FALSE(request.Has("cashupnow"));
}

TEST(HTMLPage, PiecesOfThePage)
{
    // Pads to three characters, centring single digits: 7 becomes " 7 ", and 12 becomes " 12".
    EXPECT_EQ(TabToStr(7), " 7 ");
    EXPECT_EQ(TabToStr(12), " 12");
    EXPECT_EQ(TabToStr(123), "123");
    EXPECT_EQ(MinBSP(""), "&nbsp;");
    EXPECT_EQ(MinBSP("x"), "x");
    EXPECT_EQ(HashString("123", '#'), "###");
    EXPECT_EQ(HashString("123", '\0'), "123");
    // An empty URL gives no refresh tag. Otherwise '&' in the URL is escaped as "&amp;".
    EXPECT_EQ(Redirection(5, ""), "");
    EXPECT_EQ(Redirection(5, "abc?x=1&y=2"), "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=abc?x=1&amp;y=2\">\r\n");
    // Keys are 32 lowercase hex digits, and two calls give different keys.
    const std::string guid = NewNetGUID();
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(guid, NewNetGUID());
}

TEST(HTMLPage, LayoutOfAWholePage)
{
    // The refresh tag comes before the title, the title is HTML-escaped, and the body is wrapped
    // in a size 6 font.
    const std::string page = AssemblePage("T<1>", Redirection(1, "k"), "line\r\n");
    EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=k\">\r\n<title>T&lt;1&gt;</title>\r\n",
                         0),
              0u);
    EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
    EXPECT_NE(page.find("</head>\r\n<body>\r\n<font size=\"6\">\r\nline\r\n</font>\r\n</body>\r\n</html>"),
              std::string::npos);
}

} // namespace
} // namespace zentova
