#!/usr/bin/env python3
"""Two kitchen displays in a real headless Chromium against the terminal's web server.

Usage: kitchen_browser.py PORT ROLE ITEM [CANCELLED | --reversed]. Both displays open the role's page and wait
(the terminal sends a ticket of ITEM meanwhile); the card must appear on both without a reload. A
page of another origin (served here, on a port of its own) then tries every way a page can make
the browser change the cards: links, a posted form, fetches with guessed and with read tokens;
the card must stay. A touch on the first display's own "Done" bumps it off the second, "Recall"
on the second brings it back on the first, and a reload of the first still shows it. With CANCELLED, one display only checks that ITEM is
shown and that the card of CANCELLED is marked as a cancellation (after a restart). Exits 0 when
every step saw what it expected. With --reversed, one display waits for a card of ITEM
("seen ITEM"), then for a cancellation of ITEM ("marked"), both arriving while it waits.
"""
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handheld_browser import Browser, Failure  # noqa: E402

STEP_TIMEOUT = 30.0


def cards_text(page):
    return page.evaluate("(function(){var c=document.getElementById('cards');return c?c.innerText:'';})()") or ""


def wait_for(page, item, present):
    print(page.name, "waiting for", item, "present" if present else "gone", flush=True)
    deadline = time.time() + STEP_TIMEOUT
    while time.time() < deadline:
        if (item in cards_text(page)) == present:
            return
        time.sleep(0.05)
    raise Failure("%s: %s is %s:\n%s" % (page.name, item, "missing" if present else "still shown", cards_text(page)))


def check_marked(page, item, cancelled):
    wait_for(page, item, True)
    marked = page.evaluate(
        "[].slice.call(document.querySelectorAll('.card.cancel')).some(function(e){"
        "return e.innerText.indexOf(%s)>=0&&e.innerText.indexOf('CANCELLATION')>=0;})" % json.dumps(cancelled))
    if not marked:
        raise Failure("%s is not marked as a cancellation:\n%s" % (cancelled, cards_text(page)))


def wait_loaded(page):
    deadline = time.time() + STEP_TIMEOUT
    while not page.evaluate("!!document.getElementById('cards')"):
        if time.time() > deadline:
            raise Failure(page.name + ": the page did not load")
        time.sleep(0.05)


def watch_reversal(page, item):
    wait_loaded(page)
    print("display open", flush=True)
    deadline = time.time() + 120
    while True:
        marked = page.evaluate(
            "[].slice.call(document.querySelectorAll('.card')).filter(function(e){return e.innerText.indexOf(%s)>=0;})"
            ".map(function(e){return e.classList.contains('cancel');})" % json.dumps(item)) or []
        if False in marked:
            break
        if time.time() > deadline:
            raise Failure("no card of %s:\n%s" % (item, cards_text(page)))
        time.sleep(0.05)
    print("seen", item, flush=True)
    deadline = time.time() + 120
    while True:
        marked = page.evaluate(
            "[].slice.call(document.querySelectorAll('.card.cancel')).some(function(e){"
            "return e.innerText.indexOf(%s)>=0&&e.innerText.indexOf('CANCELLATION')>=0;})" % json.dumps(item))
        if marked:
            break
        if time.time() > deadline:
            raise Failure("no cancellation of %s:\n%s" % (item, cards_text(page)))
        time.sleep(0.05)
    print("marked", flush=True)


# Every way a page of another origin can make the browser send a change to the kitchen: images and
# a frame loading the change links, a form posted into a frame, and fetches with a guessed token
# and with one read from the display's page (which the browser does not let it read).
STRANGER_PAGE = """<!DOCTYPE html><html><body><iframe name="sink"></iframe><script>
var base='http://127.0.0.1:%(port)s',role=%(role)s,ids=[1,2,3,4,5,6,7,8,9,10];
ids.forEach(function(id){var i=new Image();i.src=base+'/kitchen/bump?role='+encodeURIComponent(role)+'&id='+id;});
var t=new Image();t.src=base+'/kitchen/thresholds?role='+encodeURIComponent(role)+'&amber=999&red=999';
function post(path,body){return fetch(base+path,{method:'POST',mode:'no-cors',headers:{'Content-Type':'application/x-www-form-urlencoded'},body:body}).catch(function(){});}
ids.forEach(function(id){post('/kitchen/bump','role='+encodeURIComponent(role)+'&id='+id+'&token=guess');});
fetch(base+'/kitchen?role='+encodeURIComponent(role)).then(function(r){return r.text();}).then(function(t){
var m=/data-token="([^"]*)"/.exec(t);ids.forEach(function(id){post('/kitchen/bump','role='+encodeURIComponent(role)+'&id='+id+'&token='+(m?m[1]:''));});
}).catch(function(){});
var f=document.createElement('form');f.method='POST';f.action=base+'/kitchen/bump';f.target='sink';
[['role',role],['id','1'],['token','guess']].forEach(function(p){var i=document.createElement('input');i.name=p[0];i.value=p[1];f.appendChild(i);});
document.body.appendChild(f);f.submit();
setTimeout(function(){document.title='tried';},1500);
</script></body></html>"""


def serve_stranger(port, role):
    page = (STRANGER_PAGE % {"port": port, "role": json.dumps(role)}).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def thresholds(page):
    return page.evaluate("(function(){var c=document.getElementById('cards');return c.dataset.amber+'/'+c.dataset.red;})()")


def main():
    port, role, item = sys.argv[1], sys.argv[2], sys.argv[3]
    url = "http://127.0.0.1:%s/kitchen?role=%s" % (port, urllib.parse.quote(role))
    browser = Browser()
    try:
        if sys.argv[4:] == ["--reversed"]:
            watch_reversal(browser.open(url, "display"), item)
            return 0
        if len(sys.argv) > 4:
            check_marked(browser.open(url, "restarted"), item, sys.argv[4])
            return 0
        first = browser.open(url, "first")
        second = browser.open(url, "second")
        for page in (first, second):
            wait_loaded(page)
        print("displays open", flush=True)
        for page in (first, second):
            wait_for(page, item, True)
        limits = thresholds(first)
        stranger_server = serve_stranger(port, role)
        try:
            stranger = browser.open("http://127.0.0.1:%d/" % stranger_server.server_address[1], "stranger")
            stranger.wait_title("tried")
            # Give anything it sent the time to arrive and be published.
            time.sleep(1.0)
        finally:
            stranger_server.shutdown()
            stranger_server.server_close()
        for page in (first, second):
            wait_for(page, item, True)
        if thresholds(first) != limits:
            raise Failure("another page changed the minutes to " + thresholds(first))
        print("another page could not bump", flush=True)
        clicked = first.evaluate(
            "(function(){var c=[].slice.call(document.querySelectorAll('.card')).filter(function(e)"
            "{return e.innerText.indexOf(%s)>=0;})[0];if(!c)return false;c.querySelector('.bump').click();return true;})()"
            % json.dumps(item))
        if not clicked:
            raise Failure("no card to bump")
        wait_for(second, item, False)
        wait_for(first, item, False)
        second.evaluate("recall()")
        wait_for(first, item, True)
        first.evaluate("location.reload()")
        time.sleep(0.2)
        wait_for(first, item, True)
        return 0
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        return 1
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
