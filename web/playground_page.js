// Lumora web pages — the playground page: the controls, drawn live through the program's
// playground_draw (web/playground.cpp), the picture put into the canvas and the call shown as C
// and C++. The call is the view blit, the transform or one of the alpha sources; the modes and
// what each one reads come from the library's mode table (playground_modes: fx::FxModeInfo); the
// address keeps the settings, so a link redraws the picture.
'use strict';

(() => {
  const $ = LumoraPage.$;
  const sliders = ['level', 'destLevel', 'angle', 'scale'];
  const transformSliders = ['turn', 'scaleX', 'scaleY', 'pivotX', 'pivotY'];
  // The calls, in the order of playground::Kind.
  const kinds = ['blit', 'transform', 'argb', 'plane', 'mask'];
  let ready = false;
  let modes = new Map(); // number -> the mode table's facts

  function checked(name) {
    return document.querySelector(`input[name="${name}"]:checked`).value;
  }
  function setChecked(name, value) {
    const radio = document.querySelector(`input[name="${name}"][value="${value}"]`);
    if (radio) radio.checked = true;
  }
  function format() {
    return Number(checked('format'));
  }
  function kind() {
    return checked('call');
  }
  // The alpha calls draw no mode.
  function drawsMode(k) {
    return k === 'blit' || k === 'transform';
  }
  // The call reads the transform: the transform's own, or an alpha call drawn through it.
  function transformed(k) {
    return k === 'transform' || (!drawsMode(k) && $('transformed').checked);
  }

  // Shows the controls the call and the mode read, with their meaning and range; a 5-5-5 mode
  // takes 5-5-5 only.
  function showFacts(facts) {
    const k = kind();
    const modal = drawsMode(k);
    const show = (name, shown) => { $(name + '-control').hidden = !shown; };
    show('mode', modal);
    show('level', modal && facts.levelMeaning !== null);
    show('destLevel', modal && facts.destLevelMeaning !== null);
    show('angle', k === 'blit' && facts.rotates);
    show('scale', k === 'blit' && facts.rotates);
    $('transform-controls').hidden = !transformed(k);
    show('transformed', !modal);
    show('opacity', !modal);
    show('color', k === 'mask');
    for (const [name, meaning, min, max] of [['level', facts.levelMeaning, facts.levelMin, facts.levelMax],
      ['destLevel', facts.destLevelMeaning, facts.destLevelMin, facts.destLevelMax]]) {
      if (meaning === null) continue;
      $(name).min = String(min);
      $(name).max = String(max);
      $(name + '-meaning').textContent = `${meaning} (${min}..${max})`;
    }
    const only555 = modal && facts.format === 555;
    for (const radio of document.querySelectorAll('input[name="format"]'))
      radio.disabled = only555 && radio.value !== '555';
    if (only555) setChecked('format', 555);
    if (!modal) {
      $('facts').textContent = {
        argb: 'An ARGB8888 picture (straight alpha) over the canvas: ship04.bmp\u2019s colours, alpha 0 on the key ' +
          'and fading out from the hull\u2019s centre.',
        plane: 'A 16-bit colour plane (the ship in the canvas\u2019s format) with its alpha in an A8 plane of its own.',
        mask: 'One colour drawn through an A8 mask (the ship\u2019s alpha): coverage 0 keeps the canvas, 255 paints the colour.',
      }[k] + ' Each pixel: round(round((c \u00d7 a + e \u00d7 (255 \u2212 a)) / 255) \u00d7 max / 255), a its alpha \u00d7 opacity / 255.' +
        (transformed(k) ? ' Through the transform: nearest blends the source pixel a canvas pixel\u2019s centre maps into; ' +
          'bilinear the premultiplied mean of the four around it.' : '');
      return;
    }
    const words = [`${facts.name} (${facts.cName}, ${facts.mode})`];
    if (facts.title) words.push(`title "${facts.title}"`);
    words.push(facts.keyed ? 'keyed: source pixels equal to the colour key are left out' : 'not keyed');
    if (facts.rotates && k === 'blit') words.push('turned by angle and scaled by scale');
    if (facts.rotates && k === 'transform') words.push('the transform draws it as its op, unturned by angle and scale');
    if (facts.levelMeaning === null && facts.destLevelMeaning === null) words.push('reads neither level nor destLevel');
    if (only555) words.push('the 5-5-5 arithmetic: 5-5-5 views only');
    $('facts').textContent = words.join('; ') + '.';
  }

  // The settings the picture depends on, as the page's address (the blit's without a call=).
  function settings(facts) {
    const k = kind();
    const q = new URLSearchParams();
    if (k !== 'blit') q.set('call', k);
    if (drawsMode(k)) {
      q.set('mode', $('mode').value);
      if (facts.levelMeaning !== null) q.set('level', $('level').value);
      if (facts.destLevelMeaning !== null) q.set('destLevel', $('destLevel').value);
      if (facts.rotates && k === 'blit') { q.set('angle', $('angle').value); q.set('scale', $('scale').value); }
    }
    if (!drawsMode(k) && transformed(k)) q.set('transformed', '1');
    if (transformed(k)) {
      for (const s of transformSliders) q.set(s, $(s).value);
      q.set('flipX', $('flipX').checked ? '1' : '0');
      q.set('flipY', $('flipY').checked ? '1' : '0');
      q.set('filter', checked('filter'));
    }
    if (!drawsMode(k)) q.set('opacity', $('opacity').value);
    if (k === 'mask') q.set('color', $('color').value.slice(1));
    q.set('format', String(format()));
    const build = new URLSearchParams(window.location.search).get('build');
    if (build) q.set('build', build);
    return '?' + q.toString();
  }

  function draw() {
    if (!ready) return;
    const facts = modes.get(Number($('mode').value));
    showFacts(facts);
    for (const s of [...sliders, ...transformSliders, 'opacity']) $(s + '-value').textContent = $(s).value;
    const n = id => Number($(id).value);
    const r = Module._playground_draw(kinds.indexOf(kind()), facts.mode, n('level'), n('destLevel'), n('angle'),
      n('scale'), format(), n('turn'), n('scaleX'), n('scaleY'), n('pivotX'), n('pivotY'),
      ($('flipX').checked ? 1 : 0) | ($('flipY').checked ? 2 : 0) | (transformed(kind()) ? 4 : 0), checked('filter') === 'bilinear' ? 1 : 0,
      n('opacity'), parseInt($('color').value.slice(1), 16));
    const rgba = new Uint8ClampedArray(Module.HEAPU8.buffer, Module._playground_rgba(), 640 * 480 * 4);
    $('playground').getContext('2d').putImageData(new ImageData(rgba, 640, 480), 0, 0);
    $('call-c').textContent = Module.UTF8ToString(Module._playground_call_c());
    $('call-cpp').textContent = Module.UTF8ToString(Module._playground_call_cpp());
    $('header-cpp').textContent = Module.UTF8ToString(Module._playground_header_cpp());
    $('result').textContent = Module.UTF8ToString(Module._playground_result_name(r));
    const address = settings(facts);
    $('link').href = 'playground.html' + address;
    history.replaceState(null, '', address);
    $('playground').dataset.drawn = String(Number($('playground').dataset.drawn || 0) + 1);
  }

  // The controls from the address (?mode=36&level=20&destLevel=12&format=555,
  // ?call=transform&mode=12&turn=30&scaleX=150&...&filter=bilinear, ?call=mask&opacity=200&color=ffc040,
  // ?call=argb&transformed=1&opacity=255&turn=30&...).
  function fromAddress() {
    const q = new URLSearchParams(window.location.search);
    if (q.has('call') && kinds.includes(q.get('call'))) setChecked('call', q.get('call'));
    if (q.has('mode') && modes.has(Number(q.get('mode')))) $('mode').value = q.get('mode');
    const facts = modes.get(Number($('mode').value));
    showFacts(facts); // the sliders' ranges before their values
    for (const s of [...sliders, ...transformSliders, 'opacity']) if (q.has(s)) $(s).value = q.get(s);
    for (const f of ['flipX', 'flipY', 'transformed']) if (q.has(f)) $(f).checked = q.get(f) === '1';
    if (q.has('filter')) setChecked('filter', q.get('filter'));
    if (q.has('color') && /^[0-9a-fA-F]{6}$/.test(q.get('color'))) $('color').value = '#' + q.get('color').toLowerCase();
    if (q.has('format') && !(drawsMode(kind()) && facts.format === 555)) setChecked('format', q.get('format'));
  }

  function playgroundReady(error) {
    if (error !== 0) {
      LumoraPage.state('The pictures could not be loaded.');
      return;
    }
    const select = $('mode');
    for (const facts of JSON.parse(Module.UTF8ToString(Module._playground_modes()))) {
      modes.set(facts.mode, facts);
      const option = document.createElement('option');
      option.value = String(facts.mode);
      option.textContent = `${facts.name} \u2014 ${facts.cName} (${facts.mode})`;
      select.appendChild(option);
    }
    select.value = '12';
    fromAddress();
    select.disabled = false;
    ready = true;
    LumoraPage.state('Ready.');
    LumoraPage.log('(pixel-loop path: ' + Module.UTF8ToString(Module._playground_path()) + ')');
    draw();
  }

  if (!LumoraPage.start('playground.js', 'playground', { lumora: { playgroundReady } })) return;
  $('controls').addEventListener('input', draw);
  $('controls').addEventListener('change', draw);
  // The clipboard API needs a secure context (http://127.0.0.1 is one, file:// is not): there the
  // call is selected and copied the old way.
  const copy = id => () => {
    const copyBySelection = () => {
      const range = document.createRange();
      range.selectNodeContents($(id));
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('copy');
    };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText($(id).textContent).catch(copyBySelection);
    else
      copyBySelection();
  };
  $('copy-c').onclick = copy('call-c');
  $('copy-cpp').onclick = copy('call-cpp');
})();
