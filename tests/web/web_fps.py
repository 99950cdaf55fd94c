#!/usr/bin/python3
"""The demo's frames per second in headless Chromium, for each way of presenting its frames
(?present=webgl: the 16-bit frame as a WebGL texture; ?present=2d: widened to RGBA for a 2D
canvas), in 5-6-5 and 5-5-5.

    web_fps.py --site <build>/web/site [--rounds 3] [--seconds 6] [--gpu-compositing]

Each round loads the page once per presentation and format (the order turned round every other
round, so that a change in the machine's load falls on both), answers the dialog and the "info"
box, lets it run for a second and then reads the title's frame rate (the frames drawn in the last
second) once a second. It prints every reading and the median per presentation and format.

The browser: by default with tests/web/test_web.py's flags (--disable-gpu: a software compositor
and 2D canvas; the WebGL on SwiftShader). With --gpu-compositing, Chromium without --disable-gpu
and with SwiftShader standing in for the GPU (--use-angle=swiftshader --enable-unsafe-swiftshader):
the compositor and the 2D canvas run on the "GPU" too, as they do in a browser on a machine with
one.
"""
import argparse
import statistics
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

import test_web as web


def gpu_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--window-size=1400,1000", "--use-angle=swiftshader",
              "--enable-unsafe-swiftshader"):
        options.add_argument(a)
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


def readings(driver, base, present, format_, seconds):
    driver.get(f"{base}index.html?present={present}&format={format_}")
    web.answer_dialog(driver)
    web.answer_box(driver, "info", f"Your card uses pixel format {format_}")
    kind = web.wait(driver, "the presentation", lambda d: web.js(
        d, "return document.getElementById('screen').dataset.present"))
    web.check(kind == present, f"?present={present} gave {kind}")
    time.sleep(1.5)
    values, last = [], None
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        line = web.js(driver, "return document.getElementById('title').textContent")
        m = web.TITLE.match(line)
        if m and line != last:
            values.append(int(m.group(3)))
        last = line
        time.sleep(0.1)
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--gpu-compositing", action="store_true")
    args = parser.parse_args()
    port = web.free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port)],
                              cwd=args.site, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}/"
    ways = [(p, f) for f in (565, 555) for p in ("webgl", "2d")]
    found = {w: [] for w in ways}
    try:
        time.sleep(0.5)
        driver = gpu_browser() if args.gpu_compositing else web.browser()
        try:
            for r in range(args.rounds):
                for present, format_ in (ways if r % 2 == 0 else ways[::-1]):
                    v = readings(driver, base, present, format_, args.seconds)
                    found[(present, format_)] += v
                    print(f"round {r + 1}: {present:5} {format_}: {v}", flush=True)
        finally:
            driver.quit()
    finally:
        server.terminate()
        server.wait()
    for (present, format_), v in found.items():
        print(f"{present:5} {format_}: median {statistics.median(v):.0f} fps over {len(v)} readings", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
