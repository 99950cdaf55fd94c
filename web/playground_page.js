// Lumora web pages — the playground page: the controls, drawn live through the program's
// playground_draw (web/playground.cpp), the picture put into the canvas and the call shown as C
// and C++. The modes and what each one reads come from the library's mode table
// (playground_modes: fx::FxModeInfo); the address keeps the settings, so a link redraws the picture.
'use strict';

(() => {
  const $ = LumoraPage.$;
  const sliders = ['level', 'destLevel', 'angle', 'scale'];
  let ready = false;
  let modes = new Map(); // number -> the mode table's facts

  function format() {
    return Number(document.querySelector('input[name="format"]:checked').value);
  }
  function setFormat(value) {
    const radio = document.querySelector(`input[name="format"][value="${value}"]`);
    if (radio) radio.checked = true;
  }

  // Shows the sliders the mode reads, with their meaning and range; a 5-5-5 mode takes 5-5-5 only.
  function showFacts(facts) {
    const show = (name, shown) => { $(name + '-control').hidden = !shown; };
    show('level', facts.levelMeaning !== null);
    show('destLevel', facts.destLevelMeaning !== null);
    show('angle', facts.rotates);
    show('scale', facts.rotates);
    for (const [name, meaning, min, max] of [['level', facts.levelMeaning, facts.levelMin, facts.levelMax],
      ['destLevel', facts.destLevelMeaning, facts.destLevelMin, facts.destLevelMax]]) {
      if (meaning === null) continue;
      $(name).min = String(min);
      $(name).max = String(max);
      $(name + '-meaning').textContent = `${meaning} (${min}..${max})`;
    }
    const only555 = facts.format === 555;
    for (const radio of document.querySelectorAll('input[name="format"]'))
      radio.disabled = only555 && radio.value !== '555';
    if (only555) setFormat(555);
    const words = [`${facts.name} (${facts.cName}, ${facts.mode})`];
    if (facts.title) words.push(`title "${facts.title}"`);
    words.push(facts.keyed ? 'keyed: source pixels equal to the colour key are left out' : 'not keyed');
    if (facts.rotates) words.push('turned by angle and scaled by scale');
    if (facts.levelMeaning === null && facts.destLevelMeaning === null) words.push('reads neither level nor destLevel');
    if (only555) words.push('the 5-5-5 arithmetic: 5-5-5 views only');
    $('facts').textContent = words.join('; ') + '.';
  }

  // The settings the picture depends on, as the page's address.
  function settings(facts) {
    const q = new URLSearchParams();
    q.set('mode', $('mode').value);
    if (facts.levelMeaning !== null) q.set('level', $('level').value);
    if (facts.destLevelMeaning !== null) q.set('destLevel', $('destLevel').value);
    if (facts.rotates) { q.set('angle', $('angle').value); q.set('scale', $('scale').value); }
    q.set('format', String(format()));
    const build = new URLSearchParams(window.location.search).get('build');
    if (build) q.set('build', build);
    return '?' + q.toString();
  }

  function draw() {
    if (!ready) return;
    const facts = modes.get(Number($('mode').value));
    showFacts(facts);
    for (const s of sliders) $(s + '-value').textContent = $(s).value;
    const r = Module._playground_draw(facts.mode, Number($('level').value), Number($('destLevel').value),
      Number($('angle').value), Number($('scale').value), format());
    const rgba = new Uint8ClampedArray(Module.HEAPU8.buffer, Module._playground_rgba(), 640 * 480 * 4);
    $('playground').getContext('2d').putImageData(new ImageData(rgba, 640, 480), 0, 0);
    $('call-c').textContent = Module.UTF8ToString(Module._playground_call_c());
    $('call-cpp').textContent = Module.UTF8ToString(Module._playground_call_cpp());
    $('result').textContent = Module.UTF8ToString(Module._playground_result_name(r));
    const address = settings(facts);
    $('link').href = 'playground.html' + address;
    history.replaceState(null, '', address);
    $('playground').dataset.drawn = String(Number($('playground').dataset.drawn || 0) + 1);
  }

  // The controls from the address (?mode=36&level=20&destLevel=12&format=555).
  function fromAddress() {
    const q = new URLSearchParams(window.location.search);
    if (q.has('mode') && modes.has(Number(q.get('mode')))) $('mode').value = q.get('mode');
    const facts = modes.get(Number($('mode').value));
    showFacts(facts); // the sliders' ranges before their values
    for (const s of sliders) if (q.has(s)) $(s).value = q.get(s);
    if (q.has('format') && facts.format !== 555) setFormat(q.get('format'));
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
