// The synthesis behind src/gen/Sounds.h: a few voices (blip, bell, pluck, soft square, mellow
// saw, noise hit, drop) placed and mixed into each sound. Every sine, exponential and power goes
// through GenMath.h, so the page and the desktop compute the same samples.
#include "Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "GenMath.h"

namespace sfgen {
namespace {

constexpr int kRate = kSampleRate;
constexpr double kTau = 6.283185307179586;

using Buffer = std::vector<float>;

int SamplesIn(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
double Time(int i) { return static_cast<double>(i) / kRate; }
double Midi(double note) { return 440.0 * Pow(2.0, (note - 69.0) / 12.0); }
double DbToGain(double db) { return Pow(10.0, db / 20.0); }

// ---------------------------------------------------------------------------------------------
// Building blocks: noise, envelopes, a one-pole filter, oscillators, a mixer.

/// Deterministic white noise in [-1, 1): xorshift32 from a fixed seed.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

/// Attack, decay to sustain, held for `hold` seconds from the start, then a smooth release.
struct Adsr {
    double a, d, s, r;
    double Held(double t) const {
        if (t < a) return t / a;
        t -= a;
        return t < d ? 1.0 - (1.0 - s) * t / d : s;
    }
    double At(double t, double hold) const {
        if (t < hold) return Held(t);
        double x = (t - hold) / r;
        return x >= 1.0 ? 0.0 : Held(hold) * (1.0 - x) * (1.0 - x);
    }
};

/// One-pole low-pass; High() is its complement, a gentle high-pass.
struct OnePole {
    double k = 1.0, z = 0.0;
    explicit OnePole(double hz) { SetCutoff(hz); }
    void SetCutoff(double hz) { k = 1.0 - Exp(-kTau * hz / kRate); }
    double Low(double x) { return z += k * (x - z); }
    double High(double x) { return x - Low(x); }
};

double PolyBlep(double t, double dt) {
    if (t < dt) { t /= dt; return t + t - t * t - 1.0; }
    if (t > 1.0 - dt) { t = (t - 1.0) / dt; return t * t + t + t + 1.0; }
    return 0.0;
}

/// Band-limited sawtooth (polyBLEP); Square() is two saws half a cycle apart.
struct Saw {
    double phase = 0.0;
    double Next(double hz) {
        double dt = hz / kRate, v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double Square(double hz) {
        double dt = hz / kRate, p2 = std::fmod(phase + 0.5, 1.0);
        double v = (2.0 * phase - 1.0 - PolyBlep(phase, dt)) - (2.0 * p2 - 1.0 - PolyBlep(p2, dt));
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return 0.5 * v;
    }
};

/// Adds `src` into `dst` from `at` seconds on, growing `dst` when needed.
void Mix(Buffer& dst, const Buffer& src, double at, double gain = 1.0) {
    size_t off = static_cast<size_t>(SamplesIn(at));
    if (dst.size() < off + src.size()) dst.resize(off + src.size(), 0.0f);
    float* d = dst.data() + off;
    const float g = static_cast<float>(gain);
    for (const float* s = src.data(), *end = s + src.size(); s != end; ++s, ++d) *d += g * *s;
}

double Peak(const Buffer& b) {
    double p = 0.0;
    for (float v : b) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

/// Raised-cosine fades at both ends so the clip starts and stops on silence.
void Fade(Buffer& b, double inSeconds, double outSeconds) {
    int n = static_cast<int>(b.size());
    int fin = std::min(n, SamplesIn(inSeconds)), fout = std::min(n, SamplesIn(outSeconds));
    for (int i = 0; i < fin; ++i) b[i] *= static_cast<float>(0.5 - 0.5 * Cos(kTau * 0.5 * i / fin));
    for (int i = 0; i < fout; ++i)
        b[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * Cos(kTau * 0.5 * i / fout));
}

/// The last pass of every effect: block DC, fade the ends, scale to the wanted peak.
void Finish(Buffer& b, double peakDb, double fadeIn = 0.003, double fadeOut = 0.012) {
    OnePole dc(15.0);
    for (float& v : b) v = static_cast<float>(dc.High(v));
    Fade(b, fadeIn, fadeOut);
    double p = Peak(b);
    if (p > 0.0)
        for (float& v : b) v = static_cast<float>(v * DbToGain(peakDb) / p);
}

// ---------------------------------------------------------------------------------------------
// Voices. Each returns one note as a fresh buffer; the sounds below place and mix them.

/// A short bright blip: sine carrier with a decaying FM sideband for the edge.
Buffer Blip(double hz, double dur, double brightness) {
    Buffer out(SamplesIn(dur));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double index = brightness * Exp(-t / 0.03);
        double env = std::min(1.0, t / 0.002) * Exp(-t / (dur * 0.45));
        out[i] = static_cast<float>(env * Sin(kTau * hz * t + index * Sin(kTau * hz * t)));
    }
    return out;
}

/// A bell: FM at an inharmonic ratio, the index fading faster than the tone.
Buffer Bell(double hz, double dur, double ratio = 3.5, double index0 = 2.0) {
    Buffer out(SamplesIn(dur));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double index = index0 * Exp(-t / 0.08);
        double env = std::min(1.0, t / 0.002) * Exp(-t / (dur * 0.3));
        out[i] = static_cast<float>(env * Sin(kTau * hz * t + index * Sin(kTau * hz * ratio * t)));
    }
    return out;
}

/// A plucked string: additive partials, the higher ones dying sooner.
Buffer Pluck(double hz, double dur, double ring = 0.8) {
    Buffer out(SamplesIn(dur));
    for (int k = 1; k <= 7 && hz * k < 12000.0; ++k) {
        double amp = Pow(k, -1.5), tau = ring / (1.0 + 0.9 * (k - 1));
        // A decaying phasor: one complex multiply per sample instead of a sine and an exponential.
        double w = kTau * hz * k / kRate, decay = Exp(-1.0 / (tau * kRate));
        double c = decay * Cos(w), s = decay * Sin(w), x = amp, y = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] += static_cast<float>(y);
            double nx = x * c - y * s;
            y = x * s + y * c;
            x = nx;
        }
    }
    for (size_t i = 0; i < out.size(); ++i) out[i] *= static_cast<float>(std::min(1.0, Time(static_cast<int>(i)) / 0.003));
    return out;
}

/// A soft square tone, low-passed so it reads as a toy chime rather than a buzz.
Buffer SoftSquare(double hz, double dur, Adsr env, double hold, double cutoff) {
    Buffer out(SamplesIn(dur));
    Saw osc;
    OnePole lp(cutoff);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(env.At(Time(static_cast<int>(i)), hold) * lp.Low(osc.Square(hz)));
    return out;
}

/// Two detuned saws through a two-pole low-pass whose cutoff follows the envelope.
/// `vibrato` is the depth in semitones of a 5 Hz vibrato that grows over the note.
Buffer Mellow(double hz, double dur, Adsr env, double hold, double vibrato = 0.0) {
    Buffer out(SamplesIn(dur));
    Saw a, b;
    OnePole lp1(1000.0), lp2(1000.0);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i)), e = env.At(t, hold);
        double f = hz * Pow(2.0, vibrato * std::min(1.0, t / 0.4) * Sin(kTau * 5.0 * t) / 12.0);
        lp1.SetCutoff(f * (1.5 + 3.0 * e));
        lp2.SetCutoff(f * (1.5 + 3.0 * e));
        double x = 0.5 * (a.Next(f * 1.003) + b.Next(f * 0.997));
        out[i] = static_cast<float>(e * lp2.Low(lp1.Low(x)));
    }
    return out;
}

/// A noise burst, band-limited between `lowHz` and `highHz`, decaying with `tau` seconds.
Buffer NoiseHit(uint32_t seed, double dur, double lowHz, double highHz, double tau) {
    Buffer out(SamplesIn(dur));
    Noise n(seed);
    OnePole hp(lowHz), lp(highHz);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double env = std::min(1.0, t / 0.001) * Exp(-t / tau);
        out[i] = static_cast<float>(env * lp.Low(hp.High(n.Next())));
    }
    return out;
}

/// A sine dropping exponentially from `fromHz` to `toHz`: taps, kicks, woodblocks.
Buffer Drop(double fromHz, double toHz, double dur, double tau) {
    Buffer out(SamplesIn(dur));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i));
        phase += kTau * (toHz + (fromHz - toHz) * Exp(-t / (tau * 0.6))) / kRate;
        out[i] = static_cast<float>(std::min(1.0, t / 0.001) * Exp(-t / tau) * Sin(phase));
    }
    return out;
}

/// A feedback echo, for space around the chimes.
void Echo(Buffer& b, double delay, double feedback, double tail) {
    size_t d = static_cast<size_t>(SamplesIn(delay));
    b.resize(b.size() + SamplesIn(tail), 0.0f);
    for (size_t i = d; i < b.size(); ++i) b[i] += static_cast<float>(feedback * b[i - d]);
}

// ---------------------------------------------------------------------------------------------
// Effects.

Buffer SeYes() {  // an upward fifth, short and crisp
    Buffer out;
    Mix(out, Blip(Midi(84), 0.07, 1.2), 0.0, 0.8);
    Mix(out, Blip(Midi(91), 0.11, 1.0), 0.055);
    Finish(out, -3.0);
    return out;
}

Buffer SeNo() {  // a falling fourth, rounder and lower than the confirm blip
    Buffer out;
    Mix(out, Blip(Midi(76), 0.09, 0.4), 0.0);
    Mix(out, Blip(Midi(71), 0.14, 0.3), 0.07, 0.9);
    OnePole lp(2500.0);
    for (float& v : out) v = static_cast<float>(lp.Low(v));
    Finish(out, -4.5);
    return out;
}

Buffer SePaid() {  // a drawer-like click, two bright bells and a sprinkle of glints
    Buffer out;
    Mix(out, NoiseHit(11, 0.04, 2500.0, 9000.0, 0.008), 0.0, 0.5);
    Mix(out, Bell(Midi(95), 0.35, 3.5, 1.5), 0.015, 0.7);
    Mix(out, Bell(Midi(100), 0.5, 3.5, 1.5), 0.11);
    Noise pick(23);
    for (int k = 0; k < 6; ++k) {
        double at = 0.12 + 0.05 * k + 0.02 * pick.Next(), hz = 4200.0 + 1400.0 * pick.Next();
        Mix(out, Blip(hz, 0.08, 0.3), at, 0.18 * (1.0 - k / 7.0));
    }
    Finish(out, -3.0, 0.002, 0.03);
    return out;
}

Buffer SeGetCoin() {  // the classic two-step coin ping
    Buffer out;
    Mix(out, SoftSquare(Midi(83), 0.075, {0.002, 0.02, 0.8, 0.01}, 0.065, 3500.0), 0.0, 0.8);
    Mix(out, SoftSquare(Midi(88), 0.34, {0.002, 0.3, 0.0, 0.03}, 0.3, 3500.0), 0.07);
    Finish(out, -3.0, 0.002, 0.02);
    return out;
}

Buffer SeLvUp() {  // a quick major arpeggio landing on a ringing chord
    Buffer out;
    const int arpeggio[] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k) {
        Mix(out, Pluck(Midi(arpeggio[k]), 0.25, 0.3), 0.085 * k, 0.7);
        Mix(out, SoftSquare(Midi(arpeggio[k]), 0.1, {0.003, 0.05, 0.5, 0.02}, 0.07, 3000.0), 0.085 * k, 0.25);
    }
    for (int note : {84, 88, 91}) {
        Mix(out, Pluck(Midi(note), 0.46, 0.35), 0.34, 0.5);
        Mix(out, SoftSquare(Midi(note), 0.46, {0.005, 0.15, 0.4, 0.2}, 0.25, 2500.0), 0.34, 0.15);
    }
    out.resize(SamplesIn(0.8), 0.0f);
    Finish(out, -3.0, 0.002, 0.06);
    return out;
}

Buffer SeGameover() {  // G, E flat, a long C with a sigh of vibrato
    Buffer out;
    Mix(out, Mellow(Midi(67), 0.3, {0.02, 0.1, 0.7, 0.06}, 0.24), 0.0);
    Mix(out, Mellow(Midi(63), 0.3, {0.02, 0.1, 0.7, 0.06}, 0.24), 0.3);
    Mix(out, Mellow(Midi(60), 0.6, {0.02, 0.2, 0.6, 0.3}, 0.3, 0.25), 0.6);
    out.resize(SamplesIn(1.2), 0.0f);
    Finish(out, -3.0, 0.004, 0.05);
    return out;
}

Buffer SeTimesUp() {  // a warm major-third buzzer with a fast tremolo
    Buffer out;
    for (int note : {57, 61, 64}) Mix(out, Mellow(Midi(note), 0.6, {0.01, 0.1, 0.8, 0.15}, 0.45), 0.0);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] *= static_cast<float>(0.75 + 0.25 * Cos(kTau * 11.0 * Time(static_cast<int>(i))));
    Finish(out, -3.0, 0.004, 0.03);
    return out;
}

Buffer SeTimeClosed() {  // tick (high) then tock (low)
    Buffer out;
    Mix(out, Drop(2600.0, 2400.0, 0.06, 0.012), 0.0);
    Mix(out, NoiseHit(5, 0.02, 4000.0, 12000.0, 0.003), 0.0, 0.4);
    Mix(out, Drop(1500.0, 1300.0, 0.09, 0.02), 0.14, 0.9);
    Mix(out, Drop(700.0, 650.0, 0.09, 0.025), 0.14, 0.5);
    out.resize(SamplesIn(0.26), 0.0f);
    Finish(out, -3.0, 0.001, 0.02);
    return out;
}

Buffer PlayerMove() {  // a soft tap on a stair
    Buffer out;
    Mix(out, Drop(260.0, 120.0, 0.09, 0.018), 0.0);
    Mix(out, NoiseHit(17, 0.03, 300.0, 1800.0, 0.006), 0.0, 0.35);
    out.resize(SamplesIn(0.09), 0.0f);
    Finish(out, -5.0, 0.001, 0.02);
    return out;
}

Buffer PlayerItem() {  // a rising sparkle of bells with a short echo
    Buffer out;
    const int notes[] = {88, 92, 95, 100};
    for (int k = 0; k < 4; ++k) Mix(out, Bell(Midi(notes[k]), 0.35, 2.0, 1.2), 0.045 * k, 0.7 + 0.1 * k);
    Echo(out, 0.09, 0.35, 0.3);
    out.resize(SamplesIn(0.75), 0.0f);
    Finish(out, -3.0, 0.002, 0.08);
    return out;
}

Buffer PlayerDead() {  // a falling tone wrapped in a darkening whoosh
    const double dur = 0.7;
    Buffer out(SamplesIn(dur));
    Noise n(29);
    OnePole lp1(3000.0), lp2(3000.0);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i)), x = t / dur;
        double hz = 880.0 * Pow(110.0 / 880.0, x) * (1.0 + 0.02 * x * Sin(kTau * 7.0 * t));
        phase += kTau * hz / kRate;
        double tone = Sin(phase) + 0.3 * Sin(3.0 * phase);
        lp1.SetCutoff(3500.0 * Pow(250.0 / 3500.0, x));
        lp2.SetCutoff(3500.0 * Pow(250.0 / 3500.0, x));
        double whoosh = lp2.Low(lp1.Low(n.Next()));
        double env = std::min(1.0, t / 0.03) * (1.0 - x) * (1.0 - x * 0.3);
        out[i] = static_cast<float>(env * (0.55 * tone + 1.6 * whoosh));
    }
    Finish(out, -3.0, 0.004, 0.05);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Background music: 8 bars of 4/4 at 80 beats a minute, 24 s. It starts and ends on C major
// seven and keeps its groove to the last beat; everything that still rings past the end is
// folded back onto the start, so the loop point is continuous.

struct Chord {
    double beat, beats;
    int bass;
    std::array<int, 4> pad;
};

struct Note {
    double beat;
    int midi;
};

struct Stereo {
    Buffer l, r;
    void Add(const Buffer& src, double at, double gain, double pan) {  // pan: -1 left .. 1 right
        Mix(l, src, at, gain * std::sqrt(0.5 * (1.0 - pan)));
        Mix(r, src, at, gain * std::sqrt(0.5 * (1.0 + pan)));
    }
};

/// A pad chord: slow attack, long release, detuned saws spread left and right. The notes share
/// one envelope, so they are summed before the filters.
void PadChord(Stereo& mix, const std::array<int, 4>& notes, double at, double hold, double release,
              double gain) {
    Adsr env{0.7, 0.5, 0.8, release};
    const double dur = hold + release;
    Buffer l(SamplesIn(dur)), r(SamplesIn(dur));
    std::array<Saw, 8> saws;
    std::array<double, 4> hz;
    for (int k = 0; k < 4; ++k) {
        hz[k] = Midi(notes[k]);
        saws[2 * k + 1].phase = 0.25 * k;  // keep the voices from starting in step
    }
    OnePole la(900.0), lb(900.0), ra(900.0), rb(900.0);
    for (size_t i = 0; i < l.size(); ++i) {
        double sl = 0.0, sr = 0.0;
        for (int k = 0; k < 4; ++k) {
            sl += saws[2 * k].Next(hz[k] * 1.0035);
            sr += saws[2 * k + 1].Next(hz[k] * 0.9965);
        }
        double e = env.At(Time(static_cast<int>(i)), hold);
        l[i] = static_cast<float>(e * lb.Low(la.Low(sl)));
        r[i] = static_cast<float>(e * rb.Low(ra.Low(sr)));
    }
    Mix(mix.l, l, at, gain);
    Mix(mix.r, r, at, gain);
}

Buffer Bass(double hz, double hold) {
    Adsr env{0.01, 0.3, 0.6, 0.15};
    Buffer out(SamplesIn(hold + 0.15));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(static_cast<int>(i)), p = kTau * hz * t;
        out[i] = static_cast<float>(env.At(t, hold) * (Sin(p) + 0.25 * Sin(2.0 * p) + 0.08 * Sin(3.0 * p)));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Background music: 8 bars of 4/4 at 80 beats a minute, 24 s. It starts and ends on C major
// seven and keeps its groove to the last beat; everything that still rings past the end is
// folded back onto the start, so the loop point is continuous.

namespace {
constexpr double kBeat = 60.0 / 80.0, kLength = 32 * kBeat;
}  // namespace

struct MusicMaker::State {
  const double beat = kBeat, length = kLength;
  Stereo mix;
  Buffer lead;
  Samples out;
};

namespace {
const Chord kChords[] = {
    {0, 4, 36, {55, 60, 64, 71}},   // Cmaj7
    {4, 4, 33, {57, 60, 64, 67}},   // Am7
    {8, 4, 41, {53, 57, 60, 64}},   // Fmaj7
    {12, 4, 43, {55, 59, 62, 67}},  // G
    {16, 4, 40, {55, 59, 62, 64}},  // Em7
    {20, 4, 33, {57, 60, 64, 67}},  // Am7
    {24, 2, 41, {53, 57, 60, 65}},  // F
    {26, 2, 43, {55, 59, 62, 67}},  // G
    {28, 4, 36, {55, 60, 64, 71}},  // Cmaj7, the same as the first bar
};
const Note kMelody[] = {
    {1, 76}, {1.5, 79}, {2, 81}, {3, 79},
    {4.5, 76}, {5, 74}, {5.5, 76}, {6, 72}, {7, 69},
    {9, 72}, {9.5, 76}, {10, 81}, {11, 79}, {11.5, 76},
    {12, 74}, {13, 74}, {13.5, 76}, {14, 79},
    {16.5, 79}, {17, 76}, {17.5, 74}, {18, 76}, {19, 71},
    {20, 72}, {20.5, 76}, {21, 81}, {22, 79}, {22.5, 76}, {23, 72},
    {24, 81}, {24.5, 79}, {25, 76}, {26, 74}, {26.5, 71}, {27, 74},
    {28, 76}, {29, 74}, {29.5, 72},
};
constexpr int kNotesAStep = 4;
constexpr int kShakersAStep = 16;
}  // namespace

MusicMaker::MusicMaker() : state_(new State) {
  State& s = *state_;
  for (const Chord& c : kChords) {
    // Each chord rings into the next one; the last one rings across the loop point and its
    // tail folds onto the first bar, the same chord coming back in, so the loop never breathes.
    steps_.push_back([&s, c] {
      PadChord(s.mix, c.pad, c.beat * s.beat, c.beats * s.beat, 1.0, 0.09);
      s.mix.Add(Bass(Midi(c.bass), 1.7 * s.beat), c.beat * s.beat, 0.33, 0.0);
      if (c.beats == 4) s.mix.Add(Bass(Midi(c.bass), 1.5 * s.beat), (c.beat + 2) * s.beat, 0.28, 0.0);
    });
  }

  // Melody on a pluck with a ping-pong echo, a little right of centre.
  const int notes = static_cast<int>(std::size(kMelody));
  for (int first = 0; first < notes; first += kNotesAStep) {
    steps_.push_back([&s, first, notes] {
      for (int k = first; k < std::min(notes, first + kNotesAStep); ++k)
        Mix(s.lead, Pluck(Midi(kMelody[k].midi), 1.6, 0.7), kMelody[k].beat * s.beat, 0.3);
    });
  }
  steps_.push_back([&s] {
    Buffer echoL, echoR;
    s.lead.resize(SamplesIn(s.length + 3.0), 0.0f);
    echoL.assign(s.lead.size(), 0.0f);
    echoR.assign(s.lead.size(), 0.0f);
    size_t d = static_cast<size_t>(SamplesIn(0.75 * s.beat));
    for (size_t i = d; i < s.lead.size(); ++i) {
      echoL[i] = static_cast<float>(0.35 * s.lead[i - d] + 0.4 * echoR[i - d]);
      echoR[i] = static_cast<float>(0.4 * echoL[i - d]);
    }
    s.mix.Add(s.lead, 0.0, 1.0, 0.2);
    s.mix.Add(echoL, 0.0, 1.0, -0.7);
    s.mix.Add(echoR, 0.0, 1.0, 0.7);
    Buffer().swap(s.lead);
  });

  // Light percussion: a soft kick on 1 and 3, a shaker on every eighth, offbeats louder.
  steps_.push_back([&s] {
    for (int b = 0; b < 32; b += 2) s.mix.Add(Drop(130.0, 48.0, 0.3, 0.09), b * s.beat, 0.4, 0.0);
  });
  for (int first = 0; first < 64; first += kShakersAStep) {
    steps_.push_back([&s, first] {
      for (int e = first; e < first + kShakersAStep; ++e)
        s.mix.Add(NoiseHit(100 + e, 0.12, 5000.0, 14000.0, 0.025), e * 0.5 * s.beat, e % 2 ? 0.1 : 0.06, -0.3);
    });
  }

  // Fold whatever rings past the loop point back onto the start, then interleave.
  steps_.push_back([&s] {
    const size_t n = static_cast<size_t>(SamplesIn(s.length));
    for (Buffer* ch : {&s.mix.l, &s.mix.r}) {
      ch->resize(std::max(ch->size(), n), 0.0f);
      for (size_t i = n; i < ch->size(); ++i) (*ch)[i % n] += (*ch)[i];
      ch->resize(n);
      OnePole dc(15.0);
      for (float& v : *ch) v = static_cast<float>(dc.High(v));
      Fade(*ch, 0.005, 0.005);
    }
    double gain = DbToGain(-6.0) / std::max(Peak(s.mix.l), Peak(s.mix.r));
    s.out.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
      s.out[2 * i] = static_cast<float>(gain * s.mix.l[i]);
      s.out[2 * i + 1] = static_cast<float>(gain * s.mix.r[i]);
    }
    s.mix = Stereo();
  });
}

MusicMaker::~MusicMaker() { delete state_; }

void MusicMaker::Step() {
  if (!done()) steps_[next_++]();
}

Samples MusicMaker::Take() {
  while (!done()) Step();
  return std::move(state_->out);
}

Samples Bgm() { return MusicMaker().Take(); }

size_t MusicFrames() { return static_cast<size_t>(SamplesIn(kLength)); }

// ---------------------------------------------------------------------------------------------

const std::vector<SoundDef>& SoundDefs() {
  static const std::vector<SoundDef> defs = {
      {"SE/se_yes", SeYes, 1},          {"SE/se_no", SeNo, 1},
      {"SE/se_paid", SePaid, 1},        {"SE/se_getCoin", SeGetCoin, 1},
      {"SE/se_lvUp", SeLvUp, 1},        {"SE/se_gameover", SeGameover, 1},
      {"SE/se_timesUp", SeTimesUp, 1},  {"SE/se_timeClosed", SeTimeClosed, 1},
      {"Player/move", PlayerMove, 1},   {"Player/item", PlayerItem, 1},
      {"Player/dead", PlayerDead, 1},   {"Music/bgm", Bgm, 2},
  };
  return defs;
}

Samples MakeSound(const SoundDef& def) {
  Samples pcm = def.make();
  if (def.channels == 1) pcm.insert(pcm.begin(), kEffectLeadIn, 0.0f);
  return pcm;
}

int16_t ToPcm16(float v) {
  return static_cast<int16_t>(std::lround(std::clamp(static_cast<double>(v), -1.0, 1.0) * 32767.0));
}

std::vector<int16_t> ToPcm16(const Samples& samples) {
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = ToPcm16(samples[i]);
  return out;
}

}  // namespace sfgen
