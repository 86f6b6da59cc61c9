#!/usr/bin/env python3
"""Waiters order and cash up from a real headless Chromium against the handheld web server.

Chromium is driven over its DevTools protocol on a pipe (NUL-terminated JSON on descriptors 3
and 4), with the standard library only. Usage: handheld_browser.py PORT [shop|split]: one handheld on
the small test menu (Ann, Burger with Cheese), two at once on the sample shop (Anna and Ben,
see shop_orders), or one that pays part of a table with "Split Bill" (see split_order). Exits 0 when every step saw the page it expected; otherwise prints the step
and the page and exits 1.
"""
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

STEP_TIMEOUT = 30.0


class Failure(Exception):
    pass


class Browser:
    """One headless Chromium; its pages (tabs) share the protocol pipe."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="zentova-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        binary = shutil.which("chromium") or shutil.which("chromium-browser")
        if not binary:
            raise Failure("chromium is not installed")
        # The protocol's descriptors 3 and 4 are set up by the shell that starts the browser.
        redirect = 'exec "$@" 3<&%d 4>&%d' % (to_browser_read, from_browser_write)
        self.process = subprocess.Popen(
            ["sh", "-c", redirect, "sh", binary, "--headless=new", "--remote-debugging-pipe", "--no-sandbox",
             "--disable-gpu", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
             "--user-data-dir=" + self.profile, "about:blank"],
            pass_fds=(to_browser_read, from_browser_write),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, params=None, session=None, timeout=STEP_TIMEOUT):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            while b"\0" not in self.buffer:
                left = deadline - time.time()
                if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                    raise NoAnswer("chromium did not answer " + method)
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise Failure("chromium ended")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise Failure(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})

    def open(self, url, name):
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, session, name)


class NoAnswer(Failure):
    pass


# What the browser answers a question that reached a page as it was being replaced.
PAGE_REPLACED = ("Inspected target navigated or closed", "Execution context was destroyed",
                 "Cannot find context with specified id")


class Page:
    """A tab: a handheld's browser window."""

    def __init__(self, browser, session, name):
        self.browser = browser
        self.session = session
        self.name = name

    def evaluate(self, expression):
        result = self.browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                                   self.session)
        return result.get("result", {}).get("value")

    def state(self):
        # A page that is being replaced may let a question go unanswered: it is asked again.
        deadline = time.time() + STEP_TIMEOUT
        while True:
            try:
                return self.browser.call(
                    "Runtime.evaluate",
                    {"expression": "[location.href, document.readyState, document.title,"
                                   " document.body ? document.body.innerHTML : '']", "returnByValue": True},
                    self.session, timeout=2).get("result", {}).get("value") or ["", "", "", ""]
            except NoAnswer:
                if time.time() > deadline:
                    raise
            except Failure as failure:
                # Asked just while the page is replaced by the next one: it is asked again.
                if not any(text in str(failure) for text in PAGE_REPLACED) or time.time() > deadline:
                    raise
                time.sleep(0.05)

    def wait_title(self, title):
        print(self.name, "waiting for", title, flush=True)
        deadline = time.time() + STEP_TIMEOUT
        while time.time() < deadline:
            href, ready, shown, body = self.state()
            if ready == "complete" and shown == title:
                return body
            time.sleep(0.05)
        raise Failure("%s expected the page '%s', the browser shows '%s':\n%s" % (self.name, title, shown, body))

    def click(self, name, value, then_title):
        print(self.name, "click", name, repr(value), flush=True)
        before = self.state()[0]
        selector = 'input[type=submit][name="%s"]' % name
        clicked = self.evaluate(
            "(function(){var b=[].slice.call(document.querySelectorAll('%s'))"
            ".filter(function(e){return e.value===%s;})[0]; if(!b) return false; b.click(); return true;})()"
            % (selector, json.dumps(value)))
        if not clicked:
            raise Failure("%s: no button %s=%r on '%s':\n%s" % (self.name, name, value, self.state()[2],
                                                                 self.state()[3]))
        deadline = time.time() + STEP_TIMEOUT
        while self.state()[0] == before and time.time() < deadline:
            time.sleep(0.02)
        return self.wait_title(then_title)

    def type_keys(self, keys, title):
        body = ""
        for key in keys:
            body = self.click("touchclick", key, title)
        return body

    def remove_button(self, item):
        """The name of the "Rem" button on the receipt row of the item."""
        return self.evaluate(
            "(function(){var rows=[].slice.call(document.querySelectorAll('tr'));"
            "for(var i=0;i<rows.length;i++){if(rows[i].textContent.indexOf(%s)>=0){"
            "var b=rows[i].querySelector('input[value=Rem]'); if(b) return b.name;}} return '';})()"
            % json.dumps(item))


def expect(condition, text):
    if not condition:
        raise Failure(text)


def sign_in(page, pin, name, again=False):
    """Signs in from the name display, or `again` from the sign-in page."""
    if not again:
        page.click("computerignore", "Redirect Now", "User Login")
    for digit in pin[:-1]:
        page.click("userid", digit, "User Login")
    body = page.click("userid", pin[-1], "Table Select")
    expect("Select table, %s:" % name in body, "greeting: " + body)


def cash_up(page, payment_type, gratuity, tendered):
    page.click("cashupnow", "Cash Up Now", "Payment Type" if payment_type else "Gratuity")
    if payment_type:
        page.click("typeclick", payment_type, "Gratuity")
    page.type_keys(gratuity, "Gratuity")
    page.click("touchclick", "Y", "Amount Tendered")
    page.type_keys(tendered, "Amount Tendered")
    body = page.click("touchclick", "Y", "Confirm Cashup")
    page.click("touchclick", "Y", "User Login")
    return body


def add_item(page, category, item, then_title="Sales"):
    """Add Item, the category, the item; the page after it (its extras, or the order)."""
    page.click("changetoselectcategory", "Add Item", "Select Category")
    page.click("changetoselectitem", category, "Select Item")
    return page.click("itemadd", item, then_title)


def burger_order(page):
    """The small test menu: Ann's burger with cheese, one payment type."""
    sign_in(page, "111", "Ann")
    page.click("table", " 2 ", "Sales")
    add_item(page, "Mains", "Burger", "Select Extra")
    page.click("itemadd", "Cheese", "Select Extra")
    body = page.click("itemnochange", "Extras Done", "Sales")
    expect("Total (Incl): 10.00" in body, "total with cheese: " + body)
    body = page.click("removeitem3", "Rem", "Sales")
    expect("Total (Incl): 9.50" in body, "total after Rem: " + body)
    body = cash_up(page, None, "1", "20")
    expect("Tot + Grat:</font></td><td><font size=\"6\">10.50" in body, "summary: " + body)


def split_order(page):
    """Ann confirms a burger and a pie at table 2, opens the table again and pays the pie alone
    through "Split Bill"; the burger stays on the table."""
    sign_in(page, "111", "Ann")
    page.click("table", " 2 ", "Sales")
    add_item(page, "Mains", "Burger", "Select Extra")
    page.click("itemnochange", "Extras Done", "Sales")
    body = add_item(page, "Mains", "Pie")
    expect("Total (Incl): 17.50" in body, "total of two: " + body)
    page.click("confirmchanges", "Confirm Changes", "User Login")
    sign_in(page, "111", "Ann", again=True)
    page.click("table", " 2 ", "Sales")
    page.click("advancedfunctions", "Advanced Functions", "Advanced Functions")
    body = page.click("splitbill", "Split Bill", "Split Bill")
    expect("Pie" in body and "Burger" in body, "items offered: " + body)
    row = page.evaluate(
        "(function(){var rows=[].slice.call(document.querySelectorAll('tr'));"
        "for(var i=0;i<rows.length;i++){if(rows[i].textContent.indexOf('Pie')>=0){"
        "var b=rows[i].querySelector('input[value=Take]'); if(b) return b.name;}} return '';})()")
    expect(row, "no Take beside the pie: " + body)
    body = page.click(row, "Take", "Split Bill")
    expect("* Pie" in body, "pie chosen: " + body)
    page.click("itemsaction", "Pay Chosen Items", "Gratuity")
    page.click("touchclick", "Y", "Amount Tendered")
    page.type_keys("10", "Amount Tendered")
    body = page.click("touchclick", "Y", "Confirm Cashup")
    expect("Total:</font></td><td><font size=\"6\">8.00" in body, "the pie's total: " + body)
    body = page.click("touchclick", "Y", "Sales")
    expect("Total (Incl): 9.50" in body, "the burger left: " + body)
    page.click("confirmchanges", "Confirm Changes", "User Login")


def shop_orders(anna, ben):
    """The sample shop with two handhelds at once: Ben finds Anna's table busy and keeps an order
    on another; Anna orders a burger with a sauce and a lager, takes the lager off again, gives
    10 % off with the manager's PIN and cashes up."""
    sign_in(anna, "123", "Anna")
    anna.click("table", " 3 ", "Sales")

    sign_in(ben, "234", "Ben")
    body = ben.click("table", " 3 ", "Request Failed")
    expect("<b>Table Busy</b>" in body, "busy table: " + body)
    ben.wait_title("Table Select")
    ben.click("table", " 4 ", "Sales")
    add_item(ben, "Cold Drinks", "Lager")
    ben.click("confirmchanges", "Confirm Changes", "User Login")

    add_item(anna, "Burgers", "Classic Burger", "Select Extra")
    anna.click("itemadd", "Garlic Mayo", "Select Extra")
    anna.click("itemnochange", "Extras Done", "Sales")
    body = add_item(anna, "Cold Drinks", "Lager")
    expect("Total (Incl): 17.80" in body, "total of three lines: " + body)
    lager = anna.remove_button("Lager")
    expect(lager, "no Rem beside the lager: " + body)
    body = anna.click(lager, "Rem", "Sales")
    expect("Total (Incl): 13.00" in body and "Lager" not in body, "total after Rem: " + body)
    anna.click("changetoselectcategory", "Add Item", "Select Category")
    anna.click("changetodiscount", "Discount", "Manager Password")
    anna.type_keys("789", "Manager Password")
    anna.click("touchclick", "Y", "Discount Amount")
    anna.type_keys("%10", "Discount Amount")
    body = anna.click("touchclick", "Y", "Sales")
    expect("Total (Incl): 11.70" in body, "total after 10 % off: " + body)
    body = cash_up(anna, "Cash", "0", "20")
    expect("Change:</font></td><td><font size=\"6\">8.30" in body, "summary: " + body)


def main():
    port = int(sys.argv[1])
    base = "http://127.0.0.1:%d" % port

    # The raw answer to "/": at once a refresh to a fresh browser ID; a new ID waits for its instance.
    raw = urllib.request.urlopen(base + "/", timeout=STEP_TIMEOUT).read().decode("latin-1")
    expect(re.search(r'<META HTTP-EQUIV="Refresh" CONTENT="0; URL=[0-9a-f]{32}/">', raw), "redirect: " + raw)

    shop = len(sys.argv) > 2 and sys.argv[2] == "shop"
    split = len(sys.argv) > 2 and sys.argv[2] == "split"
    browser = Browser()
    try:
        # Every handheld first waits for its instance, then sees the name display.
        pages = [browser.open(base + "/", name) for name in (["anna", "ben"] if shop else ["ann"])]
        for page in pages:
            page.wait_title("Computer Name Display")
            href = page.state()[0]
            expect(re.search(r"/[0-9a-f]{32}/", href), "no browser ID in " + href)
            expect(page.evaluate("!!document.querySelector('meta[name=viewport]')"), "no viewport")
        if shop:
            shop_orders(*pages)
        elif split:
            split_order(pages[0])
        else:
            burger_order(pages[0])
    except Failure as failure:
        print("FAILED:", failure)
        try:
            print("targets:", json.dumps(browser.call("Target.getTargets")))
        except Failure as more:
            print("and then:", more)
        return 1
    finally:
        browser.close()
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
