#!/usr/bin/python3
"""End-to-end test of the web pages in headless Chromium (Debian's python3-selenium and
chromium-driver).

    test_web.py --site <build>/web/site --reference <lumora_playground_reference> --assets assets

The pages are served on 127.0.0.1 as scripts/web.sh serves them. The demo: the options dialog and
the "info" box are answered; the title shows mode 0 and a frame rate above 0; the canvas holds
back.bmp (as the loader gives it natively) everywhere but in one sprite-sized box; SPACE stops the
picture; F4 (its button) gives mode 30 and its name from the library's table; F12 shows its box;
ESC ends the program and report.txt appears on the page. The pages load the SIMD builds
(<name>.simd.js, which this browser validates). The playground: its mode list is the mode table's
named modes that draw; settings given by address (the call: the view blit, the transform or an
alpha source; the mode, the values they read, 565 / 555 / 565 byte-swapped) show only the controls
the call and the mode read, stay in the address, and draw the picture the native tool draws from
the address alone; the C and C++ calls it shows are compiled against the library (copied_call.c,
copied_call.cpp) and draw the same pixels. The demo's frames both
ways, in 565 and 555: as WebGL textures (the default; SwiftShader here) the whole canvas is the
frame the program gave, widened by bit replication, and outside the ship back.bmp as natively; put
as RGBA (?present=2d) the same background; a browser without WebGL falls back to the 2D canvas.
Then: the pages from file://, a 5-5-5 display, each picture missing (the demo's errors 11 and 12 in
the page's box), a browser without WebAssembly SIMD (V8's --no-enable-sse4-1, under which the
SIMD module does not validate) that gets the scalar builds and the same picture, and a browser
without WebAssembly.
"""
import argparse
import base64
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

WIDTH, HEIGHT = 640, 480
SPRITE = 128  # the sprite's source rectangle is 128 x 128; mode 0 draws it unturned
TITLE = re.compile(r"^Blit Mode - {2}(\d+), {5}(.*), {7}(\d+) fps$")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def step(text):
    print(f"[web] {text}", flush=True)


def browser(*extra):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,1000",
              "--allow-file-access-from-files", *extra):
        options.add_argument(a)
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


def wait(driver, what, condition, timeout=30.0):
    """Polls condition(driver) until it gives something true; returns it."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition(driver)
        except WebDriverException:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            log = driver.execute_script("var l = document.getElementById('log'); return l ? l.textContent : ''")
            raise Failure(f"timed out waiting for {what}; page output:\n{log}")
        time.sleep(0.05)


def js(driver, script, *args):
    return driver.execute_script(script, *args)


def wait_title(driver, mode, name, timeout=30.0):
    """Waits for a title of `mode` and `name` with a frame rate above 0; returns the frame rate."""
    def ready(d):
        line, page = js(d, "return [document.getElementById('title').textContent, document.title]")
        m = TITLE.match(line)
        return m and int(m.group(1)) == mode and m.group(2) == name and int(m.group(3)) > 0 and (m, page)
    m, page = wait(driver, f"a title with mode {mode} ({name}) and a frame rate above 0", ready, timeout)
    # The page's title is the same text (the browser collapses its runs of blanks).
    check(page == " ".join(m.group(0).split()), f"page title {page!r} is not the title line {m.group(0)!r}")
    return int(m.group(3))


def box(driver):
    """The open message box as [caption, text, how many boxes were shown], or None."""
    return js(driver, """var b = document.getElementById('box');
        return b.open ? [document.getElementById('box-caption').textContent,
                         document.getElementById('box-text').textContent, Number(b.dataset.shown)] : null""")


def answer_box(driver, caption, text):
    got = wait(driver, f"the box {caption!r}", box)
    check(got[:2] == [caption, text], f"box {got[:2]!r}, expected {[caption, text]!r}")
    driver.find_element(By.ID, "box-ok").click()
    # Closed, or the program's next box is open already.
    wait(driver, "the box to close", lambda d: (box(d) or [0, 0, 0])[2] != got[2])


def answer_dialog(driver):
    wait(driver, "the options dialog", lambda d: js(d, "return document.getElementById('options').open"))
    body = driver.find_element(By.ID, "options-body").text
    for text in ("This program demonstrates various features", "Backbuffer in Video Memory?",
                 "Sprites in Video Memory?"):
        check(text in body, f"the dialog lacks {text!r}")
    boxes = driver.find_elements(By.CSS_SELECTOR, "#options input[type=checkbox]")
    check(len(boxes) == 2 and not any(b.is_selected() for b in boxes), "two unchecked boxes expected")
    driver.find_element(By.CSS_SELECTOR, '#options button[data-id="2"]')  # CANCEL is there
    driver.find_element(By.CSS_SELECTOR, '#options button[data-id="1"]').click()


def canvas(driver, element_id):
    return base64.b64decode(js(driver, "return LumoraPage.canvasBase64(arguments[0])", element_id))


def widen(frame, format_):
    """16-bit pixels (little-endian bytes) as RGBA, each channel widened by repeating its top bits."""
    out = bytearray(len(frame) * 2)
    for i in range(0, len(frame), 2):
        p = frame[i] | frame[i + 1] << 8
        if format_ == 555:
            r, g, b, gbits = (p >> 10) & 31, (p >> 5) & 31, p & 31, 5
        else:
            r, g, b, gbits = p >> 11, (p >> 5) & 63, p & 31, 6
        o = 2 * i
        out[o] = r << 3 | r >> 2
        out[o + 1] = g << (8 - gbits) | g >> (2 * gbits - 8)
        out[o + 2] = b << 3 | b >> 2
        out[o + 3] = 255
    return bytes(out)


def presentation(driver):
    return js(driver, "return document.getElementById('screen').dataset.present")


def ship_box(picture, background):
    """The box that holds every pixel of `picture` other than `background`'s; it must be one
    sprite's at most. Returns (x, y, width, height)."""
    check(len(picture) == WIDTH * HEIGHT * 4, "canvas is not 640 x 480")
    check(len({picture[i:i + 3] for i in range(0, len(picture), 4 * 97)}) > 100, "the canvas is blank")
    differ = [i // 4 for i in range(0, len(picture), 4) if picture[i:i + 4] != background[i:i + 4]]
    check(differ, "no ship on the canvas: it is the background alone")
    xs, ys = [p % WIDTH for p in differ], [p // WIDTH for p in differ]
    box_w, box_h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    check(box_w <= SPRITE and box_h <= SPRITE,
          f"pixels other than back.bmp's spread over {box_w} x {box_h}, more than one {SPRITE} x {SPRITE} sprite")
    return min(xs), min(ys), box_w, box_h


def first_difference(a, b):
    for i in range(0, min(len(a), len(b)), 4):
        if a[i:i + 4] != b[i:i + 4]:
            p = i // 4
            return f"first difference at ({p % WIDTH}, {p // WIDTH}): page {tuple(a[i:i + 4])}, native {tuple(b[i:i + 4])}"
    return f"sizes {len(a)} and {len(b)}"


class Native:
    def __init__(self, tool, assets, scratch):
        self.tool, self.assets, self.scratch = tool, assets, scratch
        out = subprocess.run([tool, "names"], check=True, capture_output=True, text=True).stdout
        self.names = {int(n): name for n, name in (line.split("\t", 1) for line in out.splitlines())}
        out = subprocess.run([tool, "modes"], check=True, capture_output=True, text=True).stdout
        self.modes = {int(n): name for n, name in (line.split("\t", 1) for line in out.splitlines())}

    def run(self, *args):
        out = os.path.join(self.scratch, "native.rgba")
        subprocess.run([self.tool, args[0], self.assets, *map(str, args[1:]), out], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()

    def background(self, format_):
        return self.run("background", format_)

    def draw(self, query):
        """The playground's picture for the settings of an address ("mode=36&level=20&format=555")."""
        out = os.path.join(self.scratch, "native.rgba")
        subprocess.run([self.tool, "draw", self.assets, out, *query.lstrip("?").split("&")], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()

    def views(self, format_):
        """The files of the sprite's and the background's 16-bit pixels in format_, and of the
        sprite's ARGB8888 picture and A8 alpha."""
        files = [os.path.join(self.scratch, f"{n}.{format_}") for n in ("sprite", "background", "argb", "alpha")]
        subprocess.run([self.tool, "views", self.assets, str(format_), *files], check=True)
        return files

    def c_name(self, mode):
        """FX_MODE_... of the mode's identifier: RotateKeyed -> FX_MODE_ROTATE_KEYED, Darken75Keyed ->
        FX_MODE_DARKEN75_KEYED, BlendMul555 -> FX_MODE_BLEND_MUL555."""
        return "FX_MODE_" + re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", self.modes[mode]).upper()


def demo(driver, base, native):
    step("demo: options dialog and info box")
    driver.get(base + "index.html")
    answer_dialog(driver)
    answer_box(driver, "info", "Your card uses pixel format 565")
    fps = wait_title(driver, 0, native.names[0])
    step(f"demo: title shows mode 0 at {fps} fps")

    x, y, box_w, box_h = ship_box(canvas(driver, "screen"), native.background(565))
    step(f"demo: canvas ({presentation(driver)}) is back.bmp but for a {box_w} x {box_h} ship at ({x}, {y})")

    step("demo: SPACE stops the picture")
    ActionChains(driver).send_keys(Keys.SPACE).perform()
    time.sleep(0.3)
    first = canvas(driver, "screen")
    time.sleep(0.5)
    second = canvas(driver, "screen")
    check(first == second, "the picture still changes after SPACE: " + first_difference(first, second))
    wait_title(driver, 0, native.names[0])  # frames are still drawn

    step("demo: F4 (its button) gives mode 30")
    driver.find_element(By.CSS_SELECTOR, '#keys button[data-key="115"]').click()
    wait_title(driver, 30, native.names[30])

    step("demo: F12 shows its box")
    driver.find_element(By.CSS_SELECTOR, '#keys button[data-key="123"]').click()
    answer_box(driver, "Error", "Just Playing With a Message Box")

    step("demo: ESC ends the program and the page shows report.txt")
    ActionChains(driver).send_keys(Keys.ESCAPE).perform()
    wait(driver, "report.txt on the page", lambda d: js(d, "return !document.getElementById('report').hidden"))
    report = driver.find_element(By.ID, "report-text").text
    for line in ("gSupportsCPUID == 0", "gHasMMXTechnology == 0", 'gSignature == Unknown CPU',
                 "DDBltRects_mmxcpy == 0.000mS", "Blitting Method =="):
        check(line in " ".join(report.split()), f"report.txt lacks {line!r}:\n{report}")
    link = driver.find_element(By.ID, "report-link")
    check(link.get_attribute("download") == "report.txt" and link.get_attribute("href").startswith("blob:"),
          "no download link for report.txt")
    check("exit code 0" in driver.find_element(By.ID, "state").text, "the program did not end with exit code 0")


def widen_format(frame, format_):
    """widen() for the playground's formats: 5650 is 565 with each pixel's bytes swapped."""
    if format_ == 5650:
        swapped = bytearray(len(frame))
        swapped[0::2], swapped[1::2] = frame[1::2], frame[0::2]
        return widen(bytes(swapped), 565)
    return widen(frame, format_)


def drawn(driver):
    return int(js(driver, "return Number(document.getElementById('playground').dataset.drawn || 0)"))


def shown_controls(driver):
    """The sliders of the blit shown, and (as "mode", "transform", "transformed", "opacity", "color")
    the mode list, the transform's controls and the alpha calls' controls."""
    return {k for k in ("level", "destLevel", "angle", "scale", "mode", "transformed", "opacity", "color")
            if js(driver, f"return !document.getElementById('{k}-control').hidden")} | (
        {"transform"} if js(driver, "return !document.getElementById('transform-controls').hidden") else set())


# Settings given by address: (query, the mode (None: the call draws none), the controls it shows,
# format). Each picture is compared with the one the native tool draws from the address, and its C
# and C++ calls as copied are compiled against the library and must draw the same pixels.
BLIT, TRANSFORM, ALPHA = {"mode"}, {"mode", "transform"}, {"transformed", "opacity"}
PLAYGROUND_CASES = [
    ("mode=13&angle=90&scale=128&format=565", 13, BLIT | {"angle", "scale"}, 565),
    ("mode=13&angle=90&scale=128&format=555", 13, BLIT | {"angle", "scale"}, 555),
    ("mode=36&level=24&destLevel=12&format=5650", 36, BLIT | {"level", "destLevel"}, 5650),
    ("mode=14&level=20&destLevel=10&angle=30&scale=200&format=565", 14, BLIT | {"level", "destLevel", "angle", "scale"}, 565),
    ("mode=30&level=10&format=555", 30, BLIT | {"level"}, 555),
    ("mode=340&level=40&format=555", 340, BLIT | {"level"}, 555),
    ("mode=12&format=5650", 12, BLIT, 5650),
    # The transform: turned, scaled unevenly, flipped, about a pivot away from the centre, nearest
    # and bilinear; a rotating number draws as its op (its angle and scale sliders not shown).
    ("call=transform&mode=12&turn=30&scaleX=150&scaleY=80&pivotX=20&pivotY=-10&flipX=1&flipY=0&filter=bilinear&format=565",
     12, TRANSFORM, 565),
    ("call=transform&mode=37&turn=200&scaleX=60&scaleY=60&pivotX=0&pivotY=0&flipX=0&flipY=1&filter=nearest&format=5650",
     37, TRANSFORM, 5650),
    ("call=transform&mode=14&level=20&destLevel=10&turn=90&scaleX=100&scaleY=100&pivotX=0&pivotY=0&flipX=1&flipY=1&filter=bilinear&format=555",
     14, TRANSFORM | {"level", "destLevel"}, 555),
    # The alpha sources through the transform: each source, format and filter, turned, scaled,
    # flipped, about a pivot away from the centre.
    ("call=argb&transformed=1&opacity=200&turn=30&scaleX=150&scaleY=80&pivotX=10&pivotY=-5&flipX=1&flipY=0&filter=bilinear&format=565",
     None, ALPHA | {"transform"}, 565),
    ("call=plane&transformed=1&opacity=255&turn=90&scaleX=100&scaleY=100&pivotX=0&pivotY=0&flipX=0&flipY=1&filter=nearest&format=5650",
     None, ALPHA | {"transform"}, 5650),
    ("call=mask&transformed=1&opacity=160&color=40ff80&turn=200&scaleX=60&scaleY=120&pivotX=0&pivotY=0&flipX=0&flipY=0&filter=bilinear&format=555",
     None, ALPHA | {"transform", "color"}, 555),
    # The alpha sources, with opacity, each format once or more.
    ("call=argb&opacity=255&format=565", None, ALPHA, 565),
    ("call=argb&opacity=120&format=555", None, ALPHA, 555),
    ("call=plane&opacity=200&format=5650", None, ALPHA, 5650),
    ("call=mask&opacity=255&color=20c0ff&format=565", None, ALPHA | {"color"}, 565),
    ("call=mask&opacity=90&color=ff4000&format=555", None, ALPHA | {"color"}, 555),
]

# The calls the page shows for a kind of call: (C, C++) beginnings, and the C++ header it names.
CALL_TEXTS = {
    "blit": ("fx_blit(ctx, &sprite, &hull, &screen, ", "fx::FxBlt(ctx, sprite, {64, 64, 128, 128}", "fx/view.h"),
    "transform": ("fx_blit_transformed(ctx, &sprite, &hull, &screen, &t, ",
                  "fx::FxTransformBlt(ctx, sprite, {64, 64, 128, 128}, screen, t, ", "fx/transform.h"),
    "argb": ("fx_blend_argb(&argb, &hull, &screen, ", "fx::FxBlendArgb(argb, {64, 64, 128, 128}, screen, ", "fx/alpha.h"),
    "plane": ("fx_blend_alpha_plane(&sprite, &alpha, &hull, &screen, ",
              "fx::FxBlendAlphaPlane(sprite, alpha, {64, 64, 128, 128}, screen, ", "fx/alpha.h"),
    "mask": ("fx_blend_mask(&alpha, &hull, 0x", "fx::FxBlendMask(alpha, {64, 64, 128, 128}, 0x", "fx/alpha.h"),
    "argb transformed": ("fx_blend_argb_transformed(&argb, &hull, &screen, &t, ",
                         "fx::FxBlendArgbTransformed(argb, {64, 64, 128, 128}, screen, t, ", "fx/alpha.h"),
    "plane transformed": ("fx_blend_alpha_plane_transformed(&sprite, &alpha, &hull, &screen, &t, ",
                          "fx::FxBlendAlphaPlaneTransformed(sprite, alpha, {64, 64, 128, 128}, screen, t, ",
                          "fx/alpha.h"),
    "mask transformed": ("fx_blend_mask_transformed(&alpha, &hull, 0x",
                         "fx::FxBlendMaskTransformed(alpha, {64, 64, 128, 128}, 0x", "fx/alpha.h"),
}


def playground(driver, base, native, compiler):
    step("playground: the mode list is the table's named modes that draw")
    driver.get(base + "playground.html")
    wait(driver, "the playground", lambda d: d.find_element(By.ID, "state").text == "Ready.")
    options = {int(o.get_attribute("value")): o.text for o in driver.find_elements(By.CSS_SELECTOR, "#mode option")}
    check(options.keys() == native.modes.keys(), f"the mode list is {sorted(options)}, not {sorted(native.modes)}")
    check(1 not in options and 78 not in options, "a mode that draws nothing is listed")
    check(options[13].startswith("RotateKeyed") and "FX_MODE_ROTATE_KEYED" in options[13],
          f"mode 13 is listed as {options[13]!r}")
    for query, mode, controls, format_ in PLAYGROUND_CASES:
        driver.get(base + "playground.html?" + query)
        wait(driver, "the playground", lambda d: d.find_element(By.ID, "state").text == "Ready." and drawn(d) > 0)
        settings = dict(kv.split("=") for kv in query.split("&"))
        kind = settings.get("call", "blit")
        check(js(driver, "return document.querySelector('input[name=\"call\"]:checked').value") == kind,
              f"{query}: not the call {kind}")
        if mode is not None:
            check(int(driver.find_element(By.ID, "mode").get_attribute("value")) == mode, f"{query}: not mode {mode}")
        check(shown_controls(driver) == controls, f"{query}: the controls shown are {shown_controls(driver)}")
        facts = driver.find_element(By.ID, "facts").text
        check(mode is None or native.modes[mode] in facts, f"{query}: the facts shown are {facts!r}")
        for k, v in settings.items():
            if k in ("level", "destLevel", "angle", "scale", "turn", "scaleX", "scaleY", "pivotX", "pivotY", "opacity"):
                got = int(driver.find_element(By.ID, k).get_attribute("value"))
                check(got == int(v), f"{query}: {k} is {got}")
            elif k in ("flipX", "flipY", "transformed"):
                check(driver.find_element(By.ID, k).is_selected() == (v == "1"), f"{query}: {k} is not {v}")
            elif k == "filter":
                got = js(driver, "return document.querySelector('input[name=\"filter\"]:checked').value")
                check(got == v, f"{query}: the filter is {got}")
            elif k == "color":
                got = driver.find_element(By.ID, "color").get_attribute("value")
                check(got == "#" + v, f"{query}: the colour is {got}")
        address = js(driver, "return window.location.search")
        check(sorted(address.lstrip("?").split("&")) == sorted(query.split("&")),
              f"{query}: the address keeps {address!r}")
        check(driver.find_element(By.ID, "result").text == "ok", f"{query}: the call answered "
              + driver.find_element(By.ID, "result").text)
        page = canvas(driver, "playground")
        background_only = native.background(format_)
        check(page != background_only, f"{query}: the page drew nothing")
        expected = native.draw(address)
        check(page == expected, f"{query}: the page's picture is not the native one: " + first_difference(page, expected))
        call_c = js(driver, "return document.getElementById('call-c').textContent")
        call_cpp = js(driver, "return document.getElementById('call-cpp').textContent")
        header = driver.find_element(By.ID, "header-cpp").text
        c_start, cpp_start, cpp_header = CALL_TEXTS[kind + (" transformed" if settings.get("transformed") == "1" else "")]
        check(c_start in call_c and (mode is None or native.c_name(mode) in call_c), f"{query}: the C call is {call_c!r}")
        check(cpp_start in call_cpp and (mode is None or f"fx::Mode::{native.modes[mode]}" in call_cpp),
              f"{query}: the C++ call is {call_cpp!r}")
        check(header == cpp_header, f"{query}: the C++ call's header is given as {header!r}")
        views = native.views(format_)
        for language, text in (("C", call_c), ("C++", call_cpp)):
            frame = compiler.run(language, text, views, format_)
            check(widen_format(frame, format_) == page, f"{query}: the copied {language} call draws another picture: "
                  + first_difference(page, widen_format(frame, format_)))
        step(f"playground: {query}: the picture is the native one and the copied C and C++ calls draw it")
    step("playground: a control changed redraws and goes into the address")
    before = drawn(driver)
    driver.find_element(By.CSS_SELECTOR, 'input[name="call"][value="blit"]').click()  # from the last case's mask
    Select(driver.find_element(By.ID, "mode")).select_by_value("36")
    js(driver, """var a = document.getElementById('level'); a.value = 7;
                  a.dispatchEvent(new Event('input', {bubbles: true}));""")
    wait(driver, "a new picture", lambda d: drawn(d) > before)
    address = js(driver, "return window.location.search")
    check("mode=36" in address and "level=7" in address and "angle" not in address, f"the address is {address!r}")
    step("playground: the transform's and the alpha calls' controls redraw and go into the address")
    before = drawn(driver)
    driver.find_element(By.CSS_SELECTOR, 'input[name="call"][value="transform"]').click()
    js(driver, """var a = document.getElementById('turn'); a.value = 45;
                  a.dispatchEvent(new Event('input', {bubbles: true}));""")
    driver.find_element(By.ID, "flipY").click()
    driver.find_element(By.CSS_SELECTOR, 'input[name="filter"][value="bilinear"]').click()
    wait(driver, "a new picture", lambda d: drawn(d) > before)
    address = js(driver, "return window.location.search")
    for part in ("call=transform", "mode=36", "level=7", "turn=45", "flipY=1", "filter=bilinear"):
        check(part in address, f"the address {address!r} lacks {part}")
    check(canvas(driver, "playground") == native.draw(address), f"{address}: the page's picture is not the native one")
    before = drawn(driver)
    driver.find_element(By.CSS_SELECTOR, 'input[name="call"][value="mask"]').click()
    js(driver, """var a = document.getElementById('color'); a.value = '#00ff80';
                  a.dispatchEvent(new Event('input', {bubbles: true}));""")
    wait(driver, "a new picture", lambda d: drawn(d) > before)
    address = js(driver, "return window.location.search")
    check("call=mask" in address and "color=00ff80" in address and "opacity=" in address
          and "mode" not in address and "turn" not in address, f"the address is {address!r}")
    check(shown_controls(driver) == ALPHA | {"color"}, f"the mask shows the controls {shown_controls(driver)}")
    check(canvas(driver, "playground") == native.draw(address), f"{address}: the page's picture is not the native one")


class Compiler:
    """Compiles a copied call into tests/web/copied_call.c or .cpp against the library and runs it."""

    def __init__(self, library, include, harness, scratch):
        self.library, self.include, self.harness, self.scratch = library, include, harness, scratch

    def run(self, language, text, views, format_):
        c = language == "C"
        call = os.path.join(self.scratch, "call.inc")
        with open(call, "w") as f:
            f.write(text)
        source = os.path.join(self.harness, "copied_call.c" if c else "copied_call.cpp")
        obj, exe, out = (os.path.join(self.scratch, n) for n in ("call.o", "call", "screen.raw"))
        flags = ["-std=c11"] if c else ["-std=c++20"]
        compile_ = subprocess.run(["cc" if c else "c++", *flags, "-Wall", "-Wextra", "-Werror", "-I", self.include,
                                   f'-DCOPIED_CALL="{call}"', "-c", source, "-o", obj], capture_output=True, text=True)
        check(compile_.returncode == 0, f"the copied {language} call does not compile:\n{text}\n{compile_.stderr}")
        subprocess.run(["c++", obj, self.library, "-o", exe], check=True)
        ran = subprocess.run([exe, *views, str(format_), out], capture_output=True, text=True)
        check(ran.returncode == 0, f"the copied {language} call failed: {ran.stderr}")
        with open(out, "rb") as f:
            return f.read()


def presentations(driver, base, native):
    """The frames as WebGL textures and put as RGBA, in both formats."""
    for format_ in (565, 555):
        for present in ("webgl", "2d"):
            step(f"demo: frames presented by {present} in {format_}")
            driver.get(f"{base}index.html?present={present}&format={format_}")
            answer_dialog(driver)
            answer_box(driver, "info", f"Your card uses pixel format {format_}")
            wait_title(driver, 0, native.names[0])
            check(presentation(driver) == present, f"?present={present} presents by {presentation(driver)}")
            x, y, w, h = ship_box(canvas(driver, "screen"), native.background(format_))
            if present != "webgl":
                continue
            # The frame the page was given and the canvas, read in one task: the same frame.
            js(driver, "document.getElementById('screen').lumoraPresenter.keep = true")
            wait(driver, "a kept frame", lambda d: js(d, "return !!document.getElementById('screen').lumoraPresenter.kept"))
            kept, shown = js(driver, """var k = document.getElementById('screen').lumoraPresenter.kept;
                var b = new Uint8Array(k.pixels.buffer, k.pixels.byteOffset, k.pixels.byteLength), s = '';
                for (var i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
                return [[btoa(s), k.x, k.y, k.w, k.h, k.format], LumoraPage.canvasBase64('screen')]""")
            check(kept[1:] == [0, 0, WIDTH, HEIGHT, format_], f"the frame given was {kept[1:]!r}")
            frame, picture = base64.b64decode(kept[0]), base64.b64decode(shown)
            check(picture == widen(frame, format_),
                  f"{format_}: the canvas is not the frame widened: " + first_difference(picture, widen(frame, format_)))
            step(f"demo: the canvas is the {format_} frame widened; back.bmp but for the ship at ({x}, {y})")


def validates(driver, script):
    """Whether this browser validates the WebAssembly module inside the site's `script`."""
    return driver.execute_async_script("""const done = arguments[arguments.length - 1];
        fetch(arguments[0]).then(r => r.text()).then(text => {
          const b = atob(text.match(/base64,(AGFzbQ[A-Za-z0-9+\\/=]*)/)[1]);
          const bytes = new Uint8Array(b.length);
          for (let i = 0; i < b.length; ++i) bytes[i] = b.charCodeAt(i);
          done(WebAssembly.validate(bytes));
        }).catch(e => done(String(e)));""", script)


def build(driver):
    return js(driver, "return document.body.dataset.build")


def simd_builds(driver, base, native):
    step("the SIMD builds: this browser validates them, and the pages load them")
    driver.get(base + "playground.html")
    wait(driver, "the playground", lambda d: d.find_element(By.ID, "state").text == "Ready.")
    for script, simd in (("playground.js", False), ("playground.simd.js", True),
                         ("lumora_demo.js", False), ("lumora_demo.simd.js", True)):
        check(validates(driver, script) is True, f"{script} does not validate")
    check(build(driver) == "simd128", f"the playground loaded the {build(driver)} build")
    check("pixel-loop path: wasm128" in driver.find_element(By.ID, "log").text, "the playground is not on wasm128")


def no_simd(base, native):
    step("a browser without WebAssembly SIMD (V8's --no-enable-sse4-1) gets the scalar builds")
    driver = browser("--js-flags=--no-enable-sse4-1")
    try:
        query = "mode=13&angle=90&scale=128&format=565"
        driver.get(base + "playground.html?" + query)
        wait(driver, "the playground", lambda d: d.find_element(By.ID, "state").text == "Ready." and drawn(d) > 0)
        # SIMD is really off: the SIMD build's module does not validate here, the scalar one does.
        check(validates(driver, "playground.simd.js") is False, "the SIMD build validates without SIMD")
        check(validates(driver, "playground.js") is True, "the scalar build does not validate")
        check(build(driver) == "scalar", f"without SIMD the playground loaded the {build(driver)} build")
        check("pixel-loop path: scalar" in driver.find_element(By.ID, "log").text, "the playground is not on scalar")
        page = canvas(driver, "playground")
        expected = native.draw(query)
        check(page == expected, "the scalar build's picture is not the native one: " + first_difference(page, expected))
        query = "call=transform&mode=36&level=24&destLevel=12&turn=30&scaleX=150&scaleY=150&pivotX=0&pivotY=0&flipX=0&flipY=0&filter=bilinear&format=565"
        driver.get(base + "playground.html?" + query)
        wait(driver, "the playground", lambda d: d.find_element(By.ID, "state").text == "Ready." and drawn(d) > 0)
        expected = native.draw(query)
        page = canvas(driver, "playground")
        check(page == expected, "the scalar build's transform is not the native one: " + first_difference(page, expected))
        driver.get(base + "index.html")
        answer_dialog(driver)
        answer_box(driver, "info", "Your card uses pixel format 565")
        wait_title(driver, 0, native.names[0])
        check(build(driver) == "scalar", f"without SIMD the demo loaded the {build(driver)} build")
        ship_box(canvas(driver, "screen"), native.background(565))
        step("without SIMD: the scalar builds, the same playground picture, the demo runs")
    finally:
        driver.quit()


def no_webgl(base, native):
    step("a browser without WebGL: the frames go to a 2D canvas")
    driver = browser("--disable-3d-apis")
    try:
        check(not js(driver, "return !!document.createElement('canvas').getContext('webgl')"), "WebGL is there")
        driver.get(base + "index.html")
        answer_dialog(driver)
        answer_box(driver, "info", "Your card uses pixel format 565")
        wait_title(driver, 0, native.names[0])
        check(presentation(driver) == "2d", f"without WebGL the frames go by {presentation(driver)}")
        ship_box(canvas(driver, "screen"), native.background(565))
    finally:
        driver.quit()


def file_page(driver, site, native):
    step("file://: the self-contained demo starts from the folder")
    driver.get("file://" + os.path.join(os.path.abspath(site), "index.html"))
    answer_dialog(driver)
    answer_box(driver, "info", "Your card uses pixel format 565")
    wait_title(driver, 0, native.names[0])


def bad_input(driver, base):
    step("555 display")
    driver.get(base + "index.html?format=555")
    answer_dialog(driver)
    answer_box(driver, "info", "Your card uses pixel format 555")
    for picture, error in (("back.bmp", 11), ("ship04.bmp", 12)):
        step(f"{picture} missing: error {error}")
        driver.get(base + "index.html?remove=" + picture)
        answer_dialog(driver)
        answer_box(driver, "info", "Your card uses pixel format 565")
        answer_box(driver, "Blit Mode", f"DirectDraw Init Failed. Error({error}) ")
        wait(driver, "the program to end", lambda d: "exit code 0" in d.find_element(By.ID, "state").text)


def no_webassembly(base):
    step("a browser without WebAssembly")
    driver = browser("--js-flags=--jitless")  # V8 without a compiler has no WebAssembly
    try:
        for page in ("index.html", "playground.html"):
            driver.get(base + page)
            sentence = wait(driver, "the sentence", lambda d: d.find_element(By.ID, "no-wasm").is_displayed()
                            and d.find_element(By.ID, "no-wasm").text)
            check("cannot run WebAssembly" in sentence, f"{page}: {sentence!r}")
    finally:
        driver.quit()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--library", required=True, help="the static effect library the copied calls link with")
    parser.add_argument("--include", required=True, help="the library's public headers (fx/include)")
    parser.add_argument("--harness", required=True, help="the folder of copied_call.c and copied_call.cpp")
    args = parser.parse_args()

    port = free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port)],
                              cwd=args.site, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}/"
    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory() as scratch:
            native = Native(os.path.abspath(args.reference), os.path.abspath(args.assets), scratch)
            compiler = Compiler(os.path.abspath(args.library), os.path.abspath(args.include),
                                os.path.abspath(args.harness), scratch)
            for _ in range(100):  # the server's first answer
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            driver = browser()
            try:
                demo(driver, base, native)
                presentations(driver, base, native)
                simd_builds(driver, base, native)
                playground(driver, base, native, compiler)
                file_page(driver, args.site, native)
                bad_input(driver, base)
            finally:
                driver.quit()
            no_webgl(base, native)
            no_simd(base, native)
            no_webassembly(base)
    except Failure as e:
        print(f"[web] FAILED: {e}", flush=True)
        return 1
    finally:
        server.terminate()
        server.wait()
    print(f"[web] all passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
