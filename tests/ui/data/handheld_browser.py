#!/usr/bin/env python3
"""A waiter's order and cash-up from a real headless Chromium against the handheld web server.

Chromium is driven over its DevTools protocol on a pipe (NUL-terminated JSON on descriptors 3
and 4), with the standard library only. Usage: handheld_browser.py PORT. Exits 0 when every
step saw the page it expected; otherwise prints the step and the page and exits 1.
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
        self.session = None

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

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                if not select.select([self.from_browser], [], [], STEP_TIMEOUT)[0]:
                    raise Failure("chromium did not answer " + method)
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

    def open(self, url):
        target = self.call("Target.createTarget", {"url": url}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def state(self):
        return self.evaluate("[location.href, document.readyState, document.title,"
                             " document.body ? document.body.innerHTML : '']") or ["", "", "", ""]

    def wait_title(self, title):
        deadline = time.time() + STEP_TIMEOUT
        while time.time() < deadline:
            href, ready, shown, body = self.state()
            if ready == "complete" and shown == title:
                return body
            time.sleep(0.05)
        raise Failure("expected the page '%s', the browser shows '%s':\n%s" % (title, shown, body))

    def click(self, name, value, then_title):
        before = self.state()[0]
        selector = 'input[type=submit][name="%s"]' % name
        clicked = self.evaluate(
            "(function(){var b=[].slice.call(document.querySelectorAll('%s'))"
            ".filter(function(e){return e.value===%s;})[0]; if(!b) return false; b.click(); return true;})()"
            % (selector, json.dumps(value)))
        if not clicked:
            raise Failure("no button %s=%r on '%s':\n%s" % (name, value, self.state()[2], self.state()[3]))
        deadline = time.time() + STEP_TIMEOUT
        while self.state()[0] == before and time.time() < deadline:
            time.sleep(0.02)
        return self.wait_title(then_title)


def expect(condition, text):
    if not condition:
        raise Failure(text)


def main():
    port = int(sys.argv[1])
    base = "http://127.0.0.1:%d" % port

    # The raw answer to "/": at once a refresh to a fresh browser ID.
    raw = urllib.request.urlopen(base + "/", timeout=STEP_TIMEOUT).read().decode("latin-1")
    expect(re.search(r'<META HTTP-EQUIV="Refresh" CONTENT="0; URL=[0-9a-f]{32}/">', raw), "redirect: " + raw)

    browser = Browser()
    try:
        browser.open(base + "/")
        browser.wait_title("Computer Name Display")
        expect(re.search(r"/[0-9a-f]{32}/", browser.state()[0]), "no browser ID in " + browser.state()[0])
        expect(browser.evaluate("!!document.querySelector('meta[name=viewport]')"), "no viewport")
        browser.click("computerignore", "Redirect Now", "User Login")
        browser.click("userid", "1", "User Login")
        browser.click("userid", "1", "User Login")
        body = browser.click("userid", "1", "Table Select")
        expect("Select table, Ann:" in body, "greeting: " + body)
        browser.click("table", " 2 ", "Sales")
        browser.click("changetoselectcategory", "Add Item", "Select Category")
        browser.click("changetoselectitem", "Mains", "Select Item")
        browser.click("itemadd", "Burger", "Select Extra")
        browser.click("itemadd", "Cheese", "Select Extra")
        body = browser.click("itemnochange", "Extras Done", "Sales")
        expect("Total (Incl): 10.00" in body, "total with cheese: " + body)
        body = browser.click("removeitem3", "Rem", "Sales")
        expect("Total (Incl): 9.50" in body, "total after Rem: " + body)
        browser.click("cashupnow", "Cash Up Now", "Gratuity")
        browser.click("touchclick", "1", "Gratuity")
        browser.click("touchclick", "Y", "Amount Tendered")
        browser.click("touchclick", "2", "Amount Tendered")
        browser.click("touchclick", "0", "Amount Tendered")
        body = browser.click("touchclick", "Y", "Confirm Cashup")
        expect("Tot + Grat:</font></td><td><font size=\"6\">10.50" in body, "summary: " + body)
        browser.click("touchclick", "Y", "User Login")
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        browser.close()
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
