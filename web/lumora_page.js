// Lumora web pages — what the pages give the programs (Module.lumora, read by the web backend in
// platform/web/web_backend.cpp) and how a page starts its program.
//
// Address options: ?format=555 makes the display stand-in 5-5-5 (default 5-6-5);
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
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000)
      s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  }

  // ---- Starting a program ---------------------------------------------------------------------

  function hasWebAssembly() {
    return typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  }

  // Loads `script` (an emscripten program) with Module set up for this page. `extra` adds to
  // Module.lumora and Module. False when the browser cannot run it.
  function start(script, canvasId, extra) {
    if (!hasWebAssembly()) {
      document.body.classList.add('no-wasm');
      $('no-wasm').hidden = false;
      state('');
      return false;
    }
    const canvas = $(canvasId);
    const g = canvas.getContext('2d');
    const remove = params.getAll('remove');
    window.Module = Object.assign({
      lumora: Object.assign({
        displayFormat: () => (params.get('format') === '555' ? 555 : 565),
        setTitle: text => {
          document.title = text;
          const line = $('title');
          if (line) line.textContent = text;
        },
        showWindow: shown => canvas.classList.toggle('closed', !shown),
        put: (data, x, y, w, h) => g.putImageData(new ImageData(data, w, h), x, y),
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
    const tag = document.createElement('script');
    tag.src = script;
    tag.onerror = () => state('Could not load ' + script + '.');
    document.body.appendChild(tag);
    return true;
  }

  return { $, log, state, start, canvasBase64, messageBox };
})();
