// Lumora web pages — what the pages give the programs (Module.lumora, read by the web backend in
// platform/web/web_backend.cpp) and how a page starts its program.
//
// Address options: ?format=555 makes the display stand-in 5-5-5 (default 5-6-5);
// ?present=2d or ?present=webgl chooses how frames reach the canvas (see "Presenting frames");
// ?remove=back.bmp (or ship04.bmp) takes that picture out of the program's file system before it
// starts, to see what the program does without it.
'use strict';

const LumoraPage = (() => {
  const params = new URLSearchParams(window.location.search);
  const $ = id => document.getElementById(id);

  function log(text) {
    const out = $('log');
    if (out) out.textContent += text + '\n';
    console.log(text);
  }

  function state(text) {
    const line = $('state');
    if (line) line.textContent = text;
  }

  // ---- Modal boxes and the dialog -------------------------------------------------------------

  const icons = { 0x10: '\u26d4', 0x30: '\u26a0', 0x40: '\u2139' };

  // Shows a box with the caption and text; resolves when OK is pressed (Escape counts as OK).
  function messageBox(caption, text, icon) {
    const box = $('box');
    $('box-caption').textContent = caption;
    $('box-text').textContent = text;
    $('box-icon').textContent = icons[icon] || '';
    box.dataset.shown = String(Number(box.dataset.shown || 0) + 1); // boxes shown so far
    return new Promise(resolve => {
      const ok = $('box-ok');
      const close = () => {
        ok.onclick = null;
        box.oncancel = null;
        box.close();
        resolve();
      };
      ok.onclick = close;
      box.oncancel = event => { event.preventDefault(); close(); };
      box.showModal();
      ok.focus();
    });
  }

  // The options dialog, built from the program's template: controls where the template puts them
  // (2 pixels per dialog unit). Each click is a command the program takes with dialogNext().
  const dialog = { commands: [], waiting: null };
  const unit = 2;
  const kinds = { defaultButton: 0, button: 1, checkBox: 2, text: 3 };

  function command(id) {
    if (dialog.waiting) {
      const resolve = dialog.waiting;
      dialog.waiting = null;
      resolve(id);
    } else {
      dialog.commands.push(id);
    }
  }

  function dialogOpen(title) {
    const d = $('options');
    $('options-title').textContent = title;
    $('options-body').replaceChildren();
    dialog.commands = [];
    d.oncancel = event => { event.preventDefault(); command(2); }; // Escape: CANCEL
  }

  function dialogItem(kind, id, x, y, w, h, text) {
    const place = el => {
      el.style.left = x * unit + 'px';
      el.style.top = y * unit + 'px';
      el.style.width = w * unit + 'px';
      el.style.minHeight = h * unit + 'px';
      $('options-body').appendChild(el);
      return el;
    };
    if (kind === kinds.text) {
      const p = place(document.createElement('p'));
      p.textContent = text;
    } else if (kind === kinds.checkBox) {
      const label = place(document.createElement('label'));
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.dataset.id = id;
      box.onchange = () => command(id);
      label.append(box, ' ' + text);
    } else {
      const button = place(document.createElement('button'));
      button.type = 'button';
      button.dataset.id = id;
      button.textContent = text;
      button.onclick = () => command(id);
      if (kind === kinds.defaultButton) button.classList.add('default');
    }
  }

  function dialogNext() {
    const d = $('options');
    if (!d.open) {
      d.showModal();
      const first = d.querySelector('button.default');
      if (first) first.focus();
    }
    if (dialog.commands.length) return Promise.resolve(dialog.commands.shift());
    return new Promise(resolve => { dialog.waiting = resolve; });
  }

  function dialogClose() {
    const d = $('options');
    d.oncancel = null;
    if (d.open) d.close();
  }

  // The canvas's pixels as base64 RGBA (for tests and for saving).
  function canvasBase64(id) {
    const c = $(id);
    const data = c.lumoraPresenter ? c.lumoraPresenter.read() : c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000)
      s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  }

  // ---- Presenting frames -----------------------------------------------------------------------

  // How the program's frames reach the screen canvas. With WebGL each 16-bit frame becomes a
  // texture in its own format and one quad draws it; without WebGL (or with ?present=2d) the
  // program widens the frame to RGBA and it is put with putImageData. ?present=webgl asks for
  // WebGL where the browser has it.
  const defaultPresentation = 'webgl';

  // The 16-bit frame as a texture of its own bits, uploaded as RGB UNSIGNED_SHORT_5_6_5 in both
  // formats (no pass over the pixels before the upload). The shader takes the three fields back
  // to their integer values; for 555 it regroups them into the real channels:
  //   fields 5-6-5 of 0RRRRRGG GGGBBBBB:  0RRRR | R GGGGG | BBBBB
  //   red = (first & 15) * 2 + (second >> 5), green = second & 31, blue = third
  // and widens each channel v by repeating its top bits, as platform/widen.h does for the 2D canvas:
  //   5 bits: v << 3 | v >> 2 = floor(v * 8.25)      6 bits: v << 2 | v >> 4 = floor(v * 4.0625)
  // so both ways give the same pixels (bit 15 of a 555 pixel is unused in both). Null when the
  // browser has no WebGL.
  function webglPresenter(canvas) {
    const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false });
    if (!gl) return null;
    const compile = (type, source) => {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return shader;
    };
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, `
      attribute vec2 corner;
      varying vec2 at;
      void main() {
        at = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5; // the texture's first row at the top
        gl_Position = vec4(corner, 0.0, 1.0);
      }`));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, `
      #ifdef GL_FRAGMENT_PRECISION_HIGH
      precision highp float;
      #else
      precision mediump float;
      #endif
      uniform sampler2D frame;
      uniform bool is555;
      uniform vec3 widen; // per channel: 8.25 for 5 bits, 4.0625 for 6 bits
      varying vec2 at;
      void main() {
        vec3 v = floor(texture2D(frame, at).rgb * vec3(31.0, 63.0, 31.0) + 0.5);
        if (is555) v = vec3(mod(v.r, 16.0) * 2.0 + floor(v.g / 32.0), mod(v.g, 32.0), v.b);
        gl_FragColor = vec4(floor(v * widen) / 255.0, 1.0);
      }`));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
      [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]])
      gl.texParameteri(gl.TEXTURE_2D, name, value);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
    gl.viewport(0, 0, canvas.width, canvas.height);
    const uniform = name => gl.getUniformLocation(program, name);
    let format = 0; // of the frames, 0 until the first (which makes the texture's storage)
    const draw = () => gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    return {
      kind: 'webgl',
      keep: false, // set: `kept` holds a copy of the last frame given, {pixels, x, y, w, h, format}
      kept: null,
      // `pixels`: w * h 16-bit pixels of `format` (565 or 555), rows packed, for (x, y) of the canvas.
      put16(pixels, x, y, w, h, pixelFormat) {
        if (this.keep) this.kept = { pixels: pixels.slice(), x, y, w, h, format: pixelFormat };
        if (!format)
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, canvas.width, canvas.height, 0, gl.RGB, gl.UNSIGNED_SHORT_5_6_5, null);
        if (format !== pixelFormat) {
          format = pixelFormat;
          gl.uniform1i(uniform('is555'), format === 555 ? 1 : 0);
          gl.uniform3f(uniform('widen'), 8.25, format === 555 ? 8.25 : 4.0625, 8.25);
        }
        gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.RGB, gl.UNSIGNED_SHORT_5_6_5, pixels);
        draw();
      },
      // The canvas as RGBA rows, top row first (drawn again, so that it is read within this task).
      read() {
        const w = canvas.width, h = canvas.height, rgba = new Uint8Array(w * h * 4);
        if (format) draw();
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        const rows = new Uint8Array(rgba.length);
        for (let y = 0; y < h; ++y) rows.set(rgba.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
        return rows;
      },
    };
  }

  // The frame widened to RGBA by the program, put into a 2D canvas.
  function canvasPresenter(canvas) {
    const g = canvas.getContext('2d');
    return {
      kind: '2d',
      put: (data, x, y, w, h) => g.putImageData(new ImageData(data, w, h), x, y),
      read: () => g.getImageData(0, 0, canvas.width, canvas.height).data,
    };
  }

  // The presenter of a canvas, made at the first frame (a canvas keeps the first kind of context
  // it gives). Its kind is written to the canvas's data-present.
  function presenter(canvasId) {
    let canvas = $(canvasId);
    if (canvas.lumoraPresenter) return canvas.lumoraPresenter;
    const wanted = params.get('present') === '2d' || params.get('present') === 'webgl'
      ? params.get('present') : defaultPresentation;
    let made = wanted === 'webgl' ? webglPresenter(canvas) : null;
    if (!made && wanted === 'webgl' && canvas.getContext('webgl')) {
      const fresh = canvas.cloneNode(); // WebGL was there but could not draw: a canvas without it
      canvas.replaceWith(fresh);
      canvas = fresh;
    }
    made = made || canvasPresenter(canvas);
    canvas.lumoraPresenter = made;
    canvas.dataset.present = made.kind;
    return made;
  }

  // ---- Starting a program ---------------------------------------------------------------------

  function hasWebAssembly() {
    return typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  }

  // A module of one function returning a v128 constant: it validates only where the engine has
  // WebAssembly SIMD, which a module holding SIMD instructions needs in order to load at all.
  const simdProbe = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,       // types: () -> v128
    0x03, 0x02, 0x01, 0x00,                         // functions: one of type 0
    0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c,       // code: no locals, v128.const
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //   its 16 bytes
    0x0b,                                           // end
  ]);
  function hasSimd() {
    try { return WebAssembly.validate(simdProbe); } catch (e) { return false; }
  }

  // Which build of a program the page loads: "simd128" (<name>.simd.js, the library's
  // WebAssembly SIMD path) where the browser validates a SIMD module, "scalar" (<name>.js)
  // elsewhere. ?build=scalar takes the scalar build where SIMD is there too.
  function chooseBuild() {
    const asked = params.get('build');
    if (asked === 'scalar') return 'scalar';
    return hasSimd() ? 'simd128' : 'scalar';
  }

  // Loads `script` (an emscripten program, the scalar build's name) with Module set up for this
  // page, in the build chooseBuild gives (the body's data-build says which). `extra` adds to
  // Module.lumora and Module. False when the browser cannot run it.
  function start(script, canvasId, extra) {
    if (!hasWebAssembly()) {
      document.body.classList.add('no-wasm');
      $('no-wasm').hidden = false;
      state('');
      return false;
    }
    const remove = params.getAll('remove');
    window.Module = Object.assign({
      lumora: Object.assign({
        displayFormat: () => (params.get('format') === '555' ? 555 : 565),
        setTitle: text => {
          document.title = text;
          const line = $('title');
          if (line) line.textContent = text;
        },
        showWindow: shown => $(canvasId).classList.toggle('closed', !shown),
        // 1 when the frames go as 16-bit pixels (put16), 0 when as RGBA (put).
        presentsPixels16: () => (presenter(canvasId).kind === 'webgl' ? 1 : 0),
        put: (data, x, y, w, h) => presenter(canvasId).put(data, x, y, w, h),
        put16: (pixels, x, y, w, h, format) => presenter(canvasId).put16(pixels, x, y, w, h, format),
        dialogOpen: dialogOpen,
        dialogItem: dialogItem,
        dialogNext: dialogNext,
        dialogClose: dialogClose,
        messageBox: messageBox,
      }, (extra && extra.lumora) || {}),
      print: log,
      printErr: log,
      onRuntimeInitialized: () => {
        for (const name of remove) {
          try { window.Module.FS.unlink('/' + name); log('(' + name + ' removed from the file system)'); } catch (e) { }
        }
      },
    }, (extra && extra.module) || {});
    const build = chooseBuild();
    document.body.dataset.build = build;
    if (build === 'simd128') script = script.replace(/\.js$/, '.simd.js');
    log('(build: ' + build + ', ' + script + ')');
    const tag = document.createElement('script');
    tag.src = script;
    tag.onerror = () => state('Could not load ' + script + '.');
    document.body.appendChild(tag);
    return true;
  }

  return { $, log, state, start, canvasBase64, messageBox };
})();
