// A new build for a page that is already playing: once the game runs, the page asks its service
// worker to check the offline copy (the worker stops when a newer build turns up), and when a new
// build's worker takes charge of a page that started on the build before, a notice says "A new
// version is ready" with a button that reloads into it. It shows only at the menu (or before the
// first run), never over a run in play; a page still loading reloads by itself (index.html).
(function () {
  'use strict';
  var sw = navigator.serviceWorker;
  var state = window.stairfallUpdate = { checked: false, ready: false, shown: false, build: '' };
  if (!sw || typeof MessageChannel !== 'function') return;

  // What the worker in charge serves: its cache and files, or null without one.
  function workerBuild() {
    var worker = sw.controller;
    if (!worker) return Promise.resolve(null);
    return new Promise(function (resolve) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function (e) { resolve(e.data); };
      worker.postMessage({ type: 'build' }, [channel.port2]);
    });
  }

  var notice = null;
  function makeNotice() {
    var style = document.createElement('style');
    style.textContent =
      '#update { position: fixed; left: 50%; bottom: calc(18px + env(safe-area-inset-bottom)); transform: translateX(-50%);' +
      ' display: none; align-items: center; gap: 14px; padding: 10px 12px 10px 18px; border-radius: 22px;' +
      ' background: rgba(20, 23, 53, 0.94); color: #fff; font-size: 16px; box-shadow: 0 4px 14px rgba(0, 0, 0, 0.35);' +
      ' white-space: nowrap; z-index: 10; }' +
      '#update.shown { display: flex; }' +
      '#update button { padding: 8px 18px; border: 0; border-radius: 18px; background: #ffd84a; color: #1b1f3a;' +
      ' font: inherit; font-weight: 700; box-shadow: 0 3px 0 #c79a16; cursor: pointer; }';
    document.head.appendChild(style);
    notice = document.createElement('div');
    notice.id = 'update';
    notice.setAttribute('role', 'status');
    var text = document.createElement('span');
    text.textContent = 'A new version is ready';
    var button = document.createElement('button');
    button.type = 'button';
    button.id = 'update-reload';
    button.textContent = 'Reload';
    button.addEventListener('click', function () { window.location.reload(); });
    notice.appendChild(text);
    notice.appendChild(button);
    document.body.appendChild(notice);
  }

  // Free for the notice: no run on screen (the intro or the menu), nor one held in play.
  function free() {
    if (window.stairfallWakeLock && window.stairfallWakeLock.wanted) return false;
    try {
      var scene = JSON.parse(window.stairfall_command('scene')).scene;
      return scene === 'MenuScene' || scene === 'IntroScene';
    } catch (e) {
      return false;
    }
  }
  function showWhenFree() {
    if (!notice) makeNotice();
    state.shown = free();
    notice.classList.toggle('shown', state.shown);
  }

  // The page runs the build whose script it loaded; a worker whose list lacks that script serves
  // another build.
  function compare() {
    return workerBuild().then(function (build) {
      var files = window.stairfallFiles;
      if (!build || !files || !files.js) return;
      state.build = build.cache;
      if (build.files.indexOf(files.js) < 0 && !state.ready) {
        state.ready = true;
        showWhenFree();
        setInterval(showWhenFree, 500);
      }
    });
  }

  var ready = window.stairfallReady || Promise.resolve();
  ready.then(function () {
    sw.addEventListener('controllerchange', compare);
    compare();
    // The offline copy is checked once the page has loaded, not while it loads.
    var check = function () {
      if (sw.controller) sw.controller.postMessage({ type: 'check' });
      state.checked = true;
    };
    if (document.readyState === 'complete') check();
    else window.addEventListener('load', check);
  });
})();
