#!/usr/bin/env python3
"""Renders every page of the built help in headless Chromium and checks it:

  check-help.py PACKAGE_OR_HELP_DIR [--screenshot PNG]

- every page renders (Chromium's own DOM of it, after any script ran);
- every link and anchor resolves inside the help folder: a link names a file
  beside the page (the IDE recognises no sub folder) and, with a #fragment,
  an id on that page;
- no page needs the network: nothing links or loads from outside the folder,
  and Chromium, whose every connection goes to a proxy of this script's
  own, makes none while it renders.
With --screenshot, index.html as Chromium shows it is kept there.
Prints one line per page and "N passed, N failed".
"""
import html.parser
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import zipfile

HELP_IN_PACKAGE = "PNGZUX/IDE Resources/Help/"


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.references = set(), []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("id", "name") and value and (name == "id" or tag == "a"):
                self.ids.add(value)
            if name in ("href", "src", "action", "data", "poster") and value is not None:
                self.references.append((tag, name, value))


class Proxy:
    """A listener that takes every connection Chromium tries and notes it."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.socket.settimeout(0.2)
        self.requests, self.stopping = [], False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @property
    def address(self):
        return "127.0.0.1:%d" % self.socket.getsockname()[1]

    def serve(self):
        while not self.stopping:
            try:
                connection, _ = self.socket.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(1)
                try:
                    first = connection.recv(4096).split(b"\r\n", 1)[0].decode("latin-1")
                except OSError:
                    first = "(nothing read)"
                self.requests.append(first)

    def stop(self):
        self.stopping = True
        self.thread.join()
        self.socket.close()


# Chromium's own housekeeping (clock, component updates, sign-in), which no
# flag turns off whole: asked for whatever page is open, never by a page.
BROWSER_HOSTS = ("google.com", "googleapis.com", "gstatic.com", "gvt1.com")


def browser_own(request):
    words = request.split()
    if len(words) < 2:
        # A connection opened and left silent (a speculative preconnect of
        # the browser's): a page that loads something sends its request.
        return not request.strip()
    target = words[1]
    host = target.split(":")[0] if words[0] == "CONNECT" else (urllib.parse.urlsplit(target).hostname or "")
    return any(host == h or host.endswith("." + h) for h in BROWSER_HOSTS)


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("check-help: no chromium on PATH (scripts/setup.sh --chromium installs Debian's)")


def browser_args(profile, proxy):
    args = [chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--disable-extensions", "--mute-audio", "--no-pings",
            "--disable-client-side-phishing-detection", "--disable-domain-reliability",
            "--disable-features=OptimizationHints,MediaRouter,Translate,AutofillServerCommunication",
            f"--user-data-dir={profile}", f"--proxy-server=http://{proxy}",
            "--proxy-bypass-list=<-loopback>"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    return args


def render(path, profile, proxy):
    url = "file://" + urllib.parse.quote(os.path.abspath(path))
    result = subprocess.run(browser_args(profile, proxy) + ["--dump-dom", url], capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0 or "<body" not in result.stdout:
        return None, result.stderr.strip().splitlines()[-3:]
    return result.stdout, []


def problems_of(page, dom, pages):
    problems = []
    for tag, attribute, value in pages[page].references:
        parts = urllib.parse.urlsplit(value)
        if parts.scheme or parts.netloc or value.startswith("//"):
            problems.append(f"<{tag} {attribute}=\"{value}\"> points outside the help")
            continue
        target = urllib.parse.unquote(parts.path) or page
        if "/" in target or "\\" in target:
            problems.append(f"<{tag} {attribute}=\"{value}\"> names a sub folder, which the IDE does not see")
            continue
        if target not in pages and not os.path.exists(os.path.join(pages["."], target)):
            problems.append(f"<{tag} {attribute}=\"{value}\"> names a missing file")
            continue
        if parts.fragment and target in pages and parts.fragment not in pages[target].ids:
            problems.append(f"<{tag} {attribute}=\"{value}\"> names no anchor of {target}")
    if dom is not None:
        rendered = Links()
        rendered.feed(dom)
        if rendered.ids != pages[page].ids:
            problems.append("the rendered page has other anchors than its file")
    return problems


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = args[at + 1]
        del args[at:at + 2]
    if len(args) != 1:
        sys.exit("usage: check-help.py PACKAGE_OR_HELP_DIR [--screenshot PNG]")
    work = tempfile.mkdtemp()
    try:
        source = args[0]
        if os.path.isfile(source):
            with zipfile.ZipFile(source) as package:
                package.extractall(work)
            folder = os.path.join(work, HELP_IN_PACKAGE)
        else:
            folder = source
        names = sorted(os.listdir(folder))
        subfolders = [n for n in names if os.path.isdir(os.path.join(folder, n))]
        pages = {".": folder}
        for name in names:
            if name.endswith(".html"):
                parser = Links()
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    parser.feed(f.read())
                pages[name] = parser
        passed = failed = 0
        if subfolders or "index.html" not in pages:
            print(f"FAIL help folder: sub folders {subfolders}, index.html "
                  f"{'present' if 'index.html' in pages else 'missing'}")
            failed += 1
        for name in names:
            if name.endswith(".css"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    css = f.read()
                if "@import" in css or "url(" in css:
                    print(f"FAIL {name}: it loads something (@import or url())")
                    failed += 1
        proxy = Proxy()
        profile = os.path.join(work, "profile")
        for name in [n for n in pages if n != "."]:
            dom, errors = render(os.path.join(folder, name), profile, proxy.address)
            problems = problems_of(name, dom, pages)
            if dom is None:
                problems.append("Chromium did not render it: " + " / ".join(errors))
            page_requests = [r for r in proxy.requests if not browser_own(r)]
            proxy.requests.clear()
            if page_requests:
                problems.append("it reached for the network: " + "; ".join(page_requests))
            if problems:
                failed += 1
                print(f"FAIL {name}")
                for problem in problems:
                    print(f"  {problem}")
            else:
                passed += 1
                print(f"ok   {name}")
        if screenshot and "index.html" in pages:
            url = "file://" + urllib.parse.quote(os.path.join(os.path.abspath(folder), "index.html"))
            subprocess.run(browser_args(profile, proxy.address) +
                           [f"--screenshot={os.path.abspath(screenshot)}", "--window-size=1100,1400",
                            "--hide-scrollbars", url], capture_output=True, timeout=120, check=True)
            print(f"screenshot of index.html: {screenshot}")
        proxy.stop()
        print(f"{passed} passed, {failed} failed")
        sys.exit(1 if failed else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
