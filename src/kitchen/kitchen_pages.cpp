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
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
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

// Large text and touch targets: cards and their lines are buttons a finger finds on a wall
// screen. A card's heading keeps each of its parts on one line.
const char* const kStyle = R"(<style>
body{font-family:sans-serif;background:#222;color:#eee;margin:0;padding:8px;font-size:24px}
a{color:#9cf}
.bar{display:flex;gap:12px;align-items:center;flex-wrap:wrap;margin-bottom:8px}
.bar button,.bar input{font-size:24px;min-height:56px}
.bar input{width:80px}
#allow{background:#555;padding:8px}
#cards{display:flex;flex-wrap:wrap;gap:10px;padding-bottom:64px}
.card{width:300px;min-height:160px;font-size:24px;border:4px solid #555;border-radius:8px;
background:#2e7d32;color:#fff;padding:10px;display:flex;flex-direction:column;gap:6px}
.card.age1{background:#f9a825;color:#000}
.card.age2{background:#c62828}
.card.cancel{border-color:#fff;border-style:dashed}
.cancelmark{display:block;font-weight:bold;font-size:28px;background:#000;color:#fff;padding:4px}
.head{font-weight:bold;display:flex;flex-wrap:wrap;column-gap:8px}
.head span{white-space:nowrap}
.line{font-size:24px;text-align:left;min-height:48px;background:rgba(0,0,0,.15);color:inherit;border:1px solid rgba(0,0,0,.3);border-radius:4px}
.line ul{margin:2px 0;padding-left:24px}
.line.done,.line.gone{text-decoration:line-through;opacity:.6}
.for,.took{font-style:italic}
.bump{font-size:24px;font-weight:bold;min-height:56px;margin-top:auto}
#below{display:none;position:fixed;bottom:0;left:0;right:0;background:#000;color:#fff;text-align:center;padding:8px;font-weight:bold}
#note{color:#f88}
</style>)";

// Waits for changes (long polling: the server answers once the cards change, or after a while
// unchanged), recolours by age, counts the cards below the screen's edge, and sends the
// display's own changes as POSTs with the page's token. No library.
const char* const kScript = R"(<script>
var role=document.body.dataset.role,token=document.body.dataset.token,stamp=Date.now();
function cards(){return document.getElementById('cards');}
function note(t){document.getElementById('note').textContent=t;}
function recolour(){var c=cards(),a=+c.dataset.amber,r=+c.dataset.red,gone=(Date.now()-stamp)/60000;
c.querySelectorAll('.card').forEach(function(e){var m=+e.dataset.age+gone;
e.classList.toggle('age1',m>=a&&m<r);e.classList.toggle('age2',m>=r);});}
function below(){var n=0,h=window.innerHeight;cards().querySelectorAll('.card').forEach(function(e){
if(e.getBoundingClientRect().top>=h)n++;});var b=document.getElementById('below');
b.textContent=n+(n==1?' more card':' more cards')+' below';b.style.display=n?'block':'none';}
function poll(){fetch('/kitchen/cards?role='+encodeURIComponent(role)+'&since='+cards().dataset.version,{cache:'no-store'})
.then(function(r){return r.text();})
.then(function(t){t=t.trim();if(t.indexOf('<div id="cards"')==0){cards().outerHTML=t;stamp=Date.now();recolour();below();note('');setTimeout(poll,0);}
else{note(t);setTimeout(poll,3000);}}).catch(function(){note('Waiting for the terminal...');setTimeout(poll,3000);});}
function send(p,f){var b='role='+encodeURIComponent(role)+'&token='+encodeURIComponent(token);
for(var k in f)b+='&'+k+'='+encodeURIComponent(f[k]);
fetch(p,{method:'POST',headers:{'Content-Type':'application/x-www-form-urlencoded'},body:b,cache:'no-store'})
.then(function(r){return r.text();}).then(function(t){t=t.trim();if(t!='Done')note(t);})
.catch(function(){note('Waiting for the terminal...');});}
function bump(id){send('/kitchen/bump',{id:id});}
function strike(id,line){send('/kitchen/strike',{id:id,line:line});}
function recall(){send('/kitchen/recall',{});}
function limits(){send('/kitchen/thresholds',{amber:document.getElementById('amber').value,red:document.getElementById('red').value});}
window.addEventListener('scroll',below);window.addEventListener('resize',below);
setInterval(recolour,15000);recolour();below();poll();
</script>)";

std::string LineText(const TKitchenCardItem& item, bool cancellation)
{
    const std::uint32_t cancelled = std::min(item.cancelled, item.quantity);
    std::string text = std::to_string(item.quantity) + " &times; " + HTMLEscape(item.name);
    if (!item.forDish.empty())
        text += " <span class=\"for\">for " + HTMLEscape(item.forDish) + "</span>";
    if (cancelled > 0 && !cancellation)
        text += " <span class=\"took\">(" + std::to_string(cancelled) + " cancelled)</span>";
    if (!item.extras.empty()) {
        text += "<ul>";
        for (const auto& extra : item.extras)
            text += "<li>" + HTMLEscape(extra) + "</li>";
        text += "</ul>";
    }
    return text;
}

std::string CardText(const TKitchenCard& card, TDateTime now, const TKitchenAgeThresholds& thresholds)
{
    const double ageMinutes = std::max(0.0, (now - card.sent) * 24 * 60);
    const std::string id = std::to_string(card.id);
    std::string text = "<div class=\"card age" + std::to_string(KitchenAgeStep(ageMinutes, thresholds)) +
                       (card.IsCancellation() ? " cancel" : "") + "\" data-id=\"" + id + "\" data-age=\"" +
                       std::to_string(ageMinutes) + "\">";
    if (card.IsCancellation())
        text += "<span class=\"cancelmark\">CANCELLATION</span>";
    text += "<span class=\"head\"><span>Table " + HTMLEscape(card.table) + "</span><span>" + HTMLEscape(card.waiter) +
            "</span><span>" + HTMLEscape(card.NumberText()) + "</span><span>" +
            std::to_string(static_cast<long long>(ageMinutes)) + "&nbsp;min</span></span>";
    for (std::size_t line = 0; line < card.items.size(); ++line) {
        const TKitchenCardItem& item = card.items[line];
        const bool gone = !card.IsCancellation() && item.cancelled >= item.quantity;
        text += "<button class=\"line" + std::string(item.done ? " done" : "") + (gone ? " gone" : "") +
                "\" onclick=\"strike(" + id + "," + std::to_string(line) + ")\">" +
                LineText(item, card.IsCancellation()) + "</button>";
    }
    return text + "<button class=\"bump\" onclick=\"bump(" + id + ")\">Done</button></div>";
}

std::string Page(const std::string& title, const std::string& bodyAttributes, const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"ISO-8859-1\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><title>" +
           HTMLEscape(title) + "</title>" + kStyle + "</head><body" + bodyAttributes + ">" + body + "</body></html>";
}

} // namespace

int KitchenAgeStep(double ageMinutes, const TKitchenAgeThresholds& thresholds)
{
    if (ageMinutes >= thresholds.redMinutes)
        return 2;
    return ageMinutes >= thresholds.amberMinutes ? 1 : 0;
}

std::string KitchenIndexPage(const std::vector<std::string>& roles)
{
    std::string body = "<h1>Kitchen displays</h1>";
    if (roles.empty())
        body += "<p>No printer role is shown on a display yet.</p>";
    body += "<ul>";
    for (const auto& role : roles)
        body += "<li><a href=\"/kitchen?role=" + QueryEscape(role) + "\">" + HTMLEscape(role) + "</a></li>";
    return Page("Kitchen displays", "", body + "</ul>");
}

std::string KitchenCardsPart(const TKitchenRoleView& view, TDateTime now)
{
    std::string part = "<div id=\"cards\" data-version=\"" + std::to_string(view.version) + "\" data-amber=\"" +
                       std::to_string(view.thresholds.amberMinutes) + "\" data-red=\"" +
                       std::to_string(view.thresholds.redMinutes) + "\" data-bumped=\"" +
                       std::to_string(view.bumped) + "\">";
    for (const auto& card : view.open)
        part += CardText(card, now, view.thresholds);
    return part + "</div>";
}

std::string KitchenRolePage(const TKitchenRoleView& view, const TKitchenReader& reader, TDateTime now)
{
    std::string body = "<div class=\"bar\"><strong>" + HTMLEscape(view.role) +
                       "</strong><button onclick=\"recall()\">Recall</button>"
                       "<label>Amber <input id=\"amber\" type=\"number\" min=\"1\" max=\"999\" value=\"" +
                       std::to_string(view.thresholds.amberMinutes) +
                       "\"></label><label>Red <input id=\"red\" type=\"number\" min=\"1\" max=\"999\" value=\"" +
                       std::to_string(view.thresholds.redMinutes) +
                       "\"></label><button onclick=\"limits()\">Set</button><a href=\"/kitchen\">All roles</a>"
                       "<span id=\"note\"></span></div>";
    if (!reader.mayChange)
        body += "<p id=\"allow\">This display only shows the cards. To let it bump them, a manager adds its address " +
                HTMLEscape(reader.address) + " to \"Kitchen bump:\" on the Network Server screen.</p>";
    body += KitchenCardsPart(view, now) + "<div id=\"below\"></div>" + kScript;
    return Page(view.role, " data-role=\"" + HTMLEscape(view.role) + "\" data-token=\"" + HTMLEscape(reader.token) + "\"",
                body);
}

} // namespace zentova
