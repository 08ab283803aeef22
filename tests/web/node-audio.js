// Linked in front of the smoke program (--pre-js) so that SDL's browser audio path runs under
// node: a Web Audio stand-in with just what SDL uses, and Module.smokePumpAudio(), which asks SDL
// for one buffer the way the browser's audio thread would and returns its loudest sample.
// Only the smoke test uses it; node has no Web Audio of its own.
if (typeof window === 'undefined' && typeof AudioContext === 'undefined') {
  var smokeProcessor = null;
  globalThis.AudioContext = function () {
    this.sampleRate = 44100;
    this.state = 'running';
    this.destination = {};
    this.resume = function () {};
    this.close = function () {};
    this.createScriptProcessor = function (bufferSize, inputs, outputs) {
      smokeProcessor = { bufferSize: bufferSize, outputs: outputs, onaudioprocess: null,
                         connect: function () {}, disconnect: function () {} };
      return smokeProcessor;
    };
  };
  // SDL lets a first key press or tap resume a suspended context; it listens on the document.
  if (typeof document === 'undefined') {
    globalThis.document = { addEventListener: function () {}, removeEventListener: function () {},
                            getElementById: function () { return null; } };
  }
  // SDL looks for a microphone there; this node has no navigator at all.
  if (typeof navigator === 'undefined') globalThis.navigator = {};
  Module['smokePumpAudio'] = function () {
    if (!smokeProcessor || !smokeProcessor.onaudioprocess) return -1;
    var channels = [];
    for (var c = 0; c < smokeProcessor.outputs; ++c) channels.push(new Float32Array(smokeProcessor.bufferSize));
    smokeProcessor.onaudioprocess({ outputBuffer: { numberOfChannels: channels.length,
                                                    getChannelData: function (c) { return channels[c]; } } });
    var peak = 0;
    channels.forEach(function (data) { data.forEach(function (v) { peak = Math.max(peak, Math.abs(v)); }); });
    return peak;
  };
}
