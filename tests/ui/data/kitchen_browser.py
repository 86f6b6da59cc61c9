#!/usr/bin/env python3
"""Two kitchen displays in a real headless Chromium against the terminal's web server.

Usage: kitchen_browser.py PORT ROLE ITEM [CANCELLED | --reversed]. Both displays open the role's page and wait
(the terminal sends a ticket of ITEM meanwhile); the card must appear on both without a reload, a
touch on the first bumps it off the second, "Recall" on the second brings it back on the first,
and a reload of the first still shows it. With CANCELLED, one display only checks that ITEM is
shown and that the card of CANCELLED is marked as a cancellation (after a restart). Exits 0 when
every step saw what it expected. With --reversed, one display waits for a card of ITEM
("seen ITEM"), then for a cancellation of ITEM ("marked"), both arriving while it waits.
"""
import json
import os
import sys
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
        clicked = first.evaluate(
            "(function(){var c=[].slice.call(document.querySelectorAll('.card')).filter(function(e)"
            "{return e.innerText.indexOf(%s)>=0;})[0];if(!c)return false;c.click();return true;})()" % json.dumps(item))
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
