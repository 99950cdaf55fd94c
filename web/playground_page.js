// Lumora web pages — the playground page: the controls, drawn live through the program's
// playground_draw (web/playground.cpp), the picture put into the canvas and the call shown as C++.
'use strict';

(() => {
  const $ = LumoraPage.$;
  const sliders = ['level', 'destLevel', 'angle', 'scale'];
  let ready = false;

  function format() {
    return Number(document.querySelector('input[name="format"]:checked').value);
  }

  function draw() {
    if (!ready) return;
    for (const s of sliders) $(s + '-value').textContent = $(s).value;
    const hr = Module._playground_draw(Number($('mode').value), Number($('level').value),
      Number($('destLevel').value), Number($('angle').value), Number($('scale').value), format());
    const rgba = new Uint8ClampedArray(Module.HEAPU8.buffer, Module._playground_rgba(), 640 * 480 * 4);
    $('playground').getContext('2d').putImageData(new ImageData(rgba, 640, 480), 0, 0);
    $('call').textContent = Module.UTF8ToString(Module._playground_call_text());
    $('result').textContent = hr === 0 ? 'DD_OK' : 'HRESULT 0x' + (hr >>> 0).toString(16).toUpperCase();
    $('playground').dataset.drawn = String(Number($('playground').dataset.drawn || 0) + 1);
  }

  function playgroundReady(error) {
    if (error !== 0) {
      LumoraPage.state('The pictures could not be loaded.');
      return;
    }
    const select = $('mode');
    for (let i = 0, n = Module._playground_mode_count(); i < n; ++i) {
      const mode = Module._playground_mode_at(i);
      const option = document.createElement('option');
      option.value = String(mode);
      option.textContent = mode + ' \u2014 ' + Module.UTF8ToString(Module._playground_mode_name(mode));
      select.appendChild(option);
    }
    select.disabled = false;
    ready = true;
    LumoraPage.state('Ready.');
    draw();
  }

  if (!LumoraPage.start('playground.js', 'playground', { lumora: { playgroundReady } })) return;
  $('controls').addEventListener('input', draw);
  $('controls').addEventListener('change', draw);
  // The clipboard API needs a secure context (http://127.0.0.1 is one, file:// is not): there the
  // call is selected and copied the old way.
  $('copy').onclick = () => {
    const copyBySelection = () => {
      const range = document.createRange();
      range.selectNodeContents($('call'));
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('copy');
    };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText($('call').textContent).catch(copyBySelection);
    else
      copyBySelection();
  };
})();
