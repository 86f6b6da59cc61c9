// The kitchen display's page texts.
#include "kitchen/kitchen_pages.h"

#include "common/text_utils.h"

#include <algorithm>
#include <cctype>

namespace zentova {
namespace {

// Every byte but letters and digits as "%" and two hexadecimal digits.
std::string QueryEscape(const std::string& text)
{
    // Each escaped byte c is written as kHex[c >> 4] and kHex[c & 15]. A space (0x20) becomes
    // "%20" and the byte 0xE4 becomes "%E4".
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // isalnum is given an unsigned char so that bytes above 0x7F are valid arguments. The c <
        // 0x80 test escapes such bytes even when the current locale counts them as letters.
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Large text and touch targets: cards are buttons a finger finds on a wall screen.
const char* const kStyle = R"(<style>
body{font-family:sans-serif;background:#222;color:#eee;margin:0;padding:8px;font-size:24px}
a{color:#9cf}
.bar{display:flex;gap:12px;align-items:center;flex-wrap:wrap;margin-bottom:8px}
.bar button,.bar input{font-size:24px;min-height:56px}
.bar input{width:80px}
#cards{display:flex;flex-wrap:wrap;gap:10px}
.card{width:300px;min-height:160px;text-align:left;font-size:24px;border:4px solid #555;border-radius:8px;
background:#2e7d32;color:#fff;padding:10px;cursor:pointer}
.card.age1{background:#f9a825;color:#000}
.card.age2{background:#c62828}
.card.cancel{border-color:#fff;border-style:dashed}
.cancelmark{display:block;font-weight:bold;font-size:28px;background:#000;color:#fff;padding:4px}
.head{font-weight:bold;display:block}
.card ul{margin:6px 0;padding-left:24px}
.done{display:block;text-align:right;font-weight:bold}
#note{color:#f88}
</style>)";

// Waits for changes (long polling: the server answers once the cards change, or after a while
// unchanged), recolours by age, bumps, recalls and sets the thresholds. No library.
const char* const kScript = R"(<script>
var role=document.body.dataset.role,stamp=Date.now();
function q(p){return p+(p.indexOf('?')<0?'?':'&')+'role='+encodeURIComponent(role);}
function cards(){return document.getElementById('cards');}
function note(t){document.getElementById('note').textContent=t;}
function recolour(){var c=cards(),a=+c.dataset.amber,r=+c.dataset.red,gone=(Date.now()-stamp)/60000;
c.querySelectorAll('.card').forEach(function(e){var m=+e.dataset.age+gone;
e.classList.toggle('age1',m>=a&&m<r);e.classList.toggle('age2',m>=r);});}
function poll(){fetch(q('/kitchen/cards?since='+cards().dataset.version),{cache:'no-store'}).then(function(r){return r.text();})
.then(function(t){t=t.trim();if(t.indexOf('<div id="cards"')==0){cards().outerHTML=t;stamp=Date.now();recolour();note('');setTimeout(poll,0);}
else{note(t);setTimeout(poll,3000);}}).catch(function(){note('Waiting for the terminal...');setTimeout(poll,3000);});}
function act(p){fetch(q(p),{cache:'no-store'}).then(function(r){return r.text();}).then(function(t){t=t.trim();if(t!='Done')note(t);});}
function bump(id){act('/kitchen/bump?id='+id);}
function recall(){act('/kitchen/recall');}
function limits(){act('/kitchen/thresholds?amber='+document.getElementById('amber').value+'&red='+document.getElementById('red').value);}
setInterval(recolour,15000);recolour();poll();
</script>)";

std::string CardText(const TKitchenCard& card, TDateTime now, const TKitchenAgeThresholds& thresholds)
{
    // The TDateTime difference is scaled by 24*60, so it counts in days: half a day becomes 720
    // minutes. A card whose sent time lies after now shows 0 minutes.
    const double ageMinutes = std::max(0.0, (now - card.sent) * 24 * 60);
    // The class "card ageN" takes N from KitchenAgeStep, so the page is coloured correctly before
    // the script runs. data-age carries fractional minutes, and recolour adds to it the time since
    // the part arrived. That lets colours change without a new request. Clicking the card calls
    // bump with its id.
    std::string text = "<button class=\"card age" + std::to_string(KitchenAgeStep(ageMinutes, thresholds)) +
                       (card.IsCancellation() ? " cancel" : "") + "\" data-id=\"" + std::to_string(card.id) +
                       "\" data-age=\"" + std::to_string(ageMinutes) + "\" onclick=\"bump(" + std::to_string(card.id) +
                       ")\">";
    if (card.IsCancellation())
        text += "<span class=\"cancelmark\">CANCELLATION</span>";
    // Table, waiter and number are escaped. The minutes are cut down to whole minutes, so 7.9
    // shows as "7 min".
    text += "<span class=\"head\">Table " + HTMLEscape(card.table) + " &middot; " + HTMLEscape(card.waiter) +
            " &middot; " + HTMLEscape(card.NumberText()) + " &middot; " +
            std::to_string(static_cast<long long>(ageMinutes)) + " min</span><ul>";
    // Each item is written as "quantity × name", with its extras as a nested list inside the
    // item's own list entry.
    for (const auto& item : card.items) {
        text += "<li>" + std::to_string(item.quantity) + " &times; " + HTMLEscape(item.name);
        if (!item.extras.empty()) {
            text += "<ul>";
            for (const auto& extra : item.extras)
                text += "<li>" + HTMLEscape(extra) + "</li>";
            text += "</ul>";
        }
        text += "</li>";
    }
    return text + "</ul><span class=\"done\">Done</span></button>";
}

std::string Page(const std::string& title, const std::string& bodyAttributes, const std::string& body)
{
    // bodyAttributes is placed right after "<body" unescaped. A caller must therefore give a
    // leading space and already-escaped values, as KitchenRolePage does.
    return "<!DOCTYPE html><html><head><meta charset=\"ISO-8859-1\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><title>" +
           HTMLEscape(title) + "</title>" + kStyle + "</head><body" + bodyAttributes + ">" + body + "</body></html>";
}

} // namespace

int KitchenAgeStep(double ageMinutes, const TKitchenAgeThresholds& thresholds)
{
    // Red is tested first, so a card past the red limit is red even when redMinutes is not above
    // amberMinutes. With amber 5 and red 10, 4.9 minutes gives 0, 5 gives 1 and 10 gives 2.
    if (ageMinutes >= thresholds.redMinutes)
        return 2;
    return ageMinutes >= thresholds.amberMinutes ? 1 : 0;
}

std::string KitchenIndexPage(const std::vector<std::string>& roles)
{
    // With no roles, a note is shown and an empty list is still written.
    std::string body = "<h1>Kitchen displays</h1>";
    if (roles.empty())
        body += "<p>No printer role is shown on a display yet.</p>";
    body += "<ul>";
    // The role is escaped twice over: QueryEscape for the link's query and HTMLEscape for the
    // visible text.
    for (const auto& role : roles)
        body += "<li><a href=\"/kitchen?role=" + QueryEscape(role) + "\">" + HTMLEscape(role) + "</a></li>";
    return Page("Kitchen displays", "", body + "</ul>");
}

std::string KitchenCardsPart(const TKitchenRoleView& view, TDateTime now)
{
    // The script sends data-version back as "since". data-amber and data-red drive recolour. The
    // script tells a cards part from a message by the answer starting with '<div id="cards"', so
    // this opening text must stay first.
    std::string part = "<div id=\"cards\" data-version=\"" + std::to_string(view.version) + "\" data-amber=\"" +
                       std::to_string(view.thresholds.amberMinutes) + "\" data-red=\"" +
                       std::to_string(view.thresholds.redMinutes) + "\" data-bumped=\"" +
                       std::to_string(view.bumped) + "\">";
    for (const auto& card : view.open)
        part += CardText(card, now, view.thresholds);
    return part + "</div>";
}

std::string KitchenRolePage(const TKitchenRoleView& view, TDateTime now)
{
    // limits() reads the inputs with ids amber and red, and note() writes into the span with id
    // note. The script comes after the cards part, so #cards and #note already exist when it first
    // runs.
    const std::string body = "<div class=\"bar\"><strong>" + HTMLEscape(view.role) +
                             "</strong><button onclick=\"recall()\">Recall</button>"
                             "<label>Amber <input id=\"amber\" type=\"number\" min=\"1\" max=\"999\" value=\"" +
                             std::to_string(view.thresholds.amberMinutes) +
                             "\"></label><label>Red <input id=\"red\" type=\"number\" min=\"1\" max=\"999\" value=\"" +
                             std::to_string(view.thresholds.redMinutes) +
                             "\"></label><button onclick=\"limits()\">Set</button><a href=\"/kitchen\">All roles</a>"
                             "<span id=\"note\"></span></div>" +
                             KitchenCardsPart(view, now) + kScript;
    // The script reads the role for every request from data-role on the body.
    return Page(view.role, " data-role=\"" + HTMLEscape(view.role) + "\"", body);
}

} // namespace zentova
