// How far the encoded sounds are from the PCM they were made from: sfxgen writes both
// (`sfxgen DIR --wav`, with --music-quality / --effect-quality to try another quality), and this
// decodes each .ogg with libvorbisfile beside its .wav and prints, per file:
//   bytes        the Ogg file's size
//   snr          signal to error, over the whole clip (dB)
//   worst band   the third-octave band from 100 Hz to 16 kHz where the error is loudest against
//                the signal in that band (dB; more negative is cleaner), and its centre
//   balance      the largest change of a band's level (third octaves, 100 Hz to 16 kHz, the
//                bands within 40 dB of the loudest): a lost treble or a muffled band shows here
//   seam         for the music: the jump across the loop point against the largest jump inside
//   length       decoded samples against the PCM's (a gap or padding would show here)
//
//   sound_quality DIR [DIR...]
//
// Figures and the quality chosen: docs/PERFORMANCE.md.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Pcm {
  int channels = 0;
  std::vector<std::vector<float>> ch;
  size_t frames() const { return ch.empty() ? 0 : ch[0].size(); }
};

uint32_t Le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

Pcm ReadWav(const std::string& file) {
  Pcm w;
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = Le(&b[at + 4], 4);
    if (at + 8 + size > b.size()) break;
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      w.channels = static_cast<int>(Le(&b[at + 10], 2));
      w.ch.assign(static_cast<size_t>(w.channels), {});
    } else if (std::memcmp(&b[at], "data", 4) == 0 && w.channels > 0) {
      size_t n = size / (2u * static_cast<size_t>(w.channels));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < w.channels; ++c)
          w.ch[static_cast<size_t>(c)].push_back(
              static_cast<int16_t>(Le(&b[at + 8 + (i * static_cast<size_t>(w.channels) + static_cast<size_t>(c)) * 2], 2)) /
              32768.0f);
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

Pcm ReadOgg(const std::string& file) {
  Pcm p;
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) return p;
  p.channels = ov_info(&vf, -1)->channels;
  p.ch.assign(static_cast<size_t>(p.channels), {});
  int section = 0;
  for (;;) {
    float** out = nullptr;
    long n = ov_read_float(&vf, &out, 4096, &section);
    if (n <= 0) break;
    for (int c = 0; c < p.channels; ++c) p.ch[static_cast<size_t>(c)].insert(p.ch[static_cast<size_t>(c)].end(), out[c], out[c] + n);
  }
  ov_clear(&vf);
  return p;
}

double Goertzel(const std::vector<float>& x, double hz) {
  double coeff = 2 * std::cos(2 * M_PI * hz / 44100.0), s1 = 0, s2 = 0;
  for (float v : x) {
    double s0 = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2);
}

// Energy in a third-octave band: the mean of a few Goertzel bins across it.
double Band(const std::vector<float>& x, double centre) {
  double e = 0;
  for (int k = -2; k <= 2; ++k) e += Goertzel(x, centre * std::pow(2.0, k / 18.0));
  return e / 5;
}

void Report(const std::filesystem::path& ogg) {
  std::filesystem::path wav = ogg;
  wav.replace_extension(".wav");
  Pcm a = ReadWav(wav.string()), b = ReadOgg(ogg.string());
  if (a.channels == 0 || b.channels != a.channels) {
    std::printf("| %s | cannot compare (no .wav beside it, or another channel count) |\n", ogg.string().c_str());
    return;
  }
  double sig = 0, err = 0, worst = -200, worstHz = 0, seam = 0, inside = 0, balance = 0;
  const size_t n = std::min(a.frames(), b.frames());
  for (int c = 0; c < a.channels; ++c) {
    const auto& x = a.ch[static_cast<size_t>(c)];
    const auto& y = b.ch[static_cast<size_t>(c)];
    std::vector<float> diff(n);
    for (size_t i = 0; i < n; ++i) {
      diff[i] = y[i] - x[i];
      sig += static_cast<double>(x[i]) * x[i];
      err += static_cast<double>(diff[i]) * diff[i];
    }
    std::vector<float> xs(x.begin(), x.begin() + static_cast<long>(n)), ys(y.begin(), y.begin() + static_cast<long>(n));
    std::vector<double> bandX, bandY;
    double loudest = 0;
    for (int k = 0; k < 23; ++k) {
      double hz = 100.0 * std::pow(2.0, k / 3.0);
      double s = Band(xs, hz), e = Band(diff, hz);
      bandX.push_back(s);
      bandY.push_back(Band(ys, hz));
      loudest = std::max(loudest, s);
      if (s <= 1e-9) continue;
      double db = 10 * std::log10(std::max(e, 1e-20) / s);
      if (db > worst) worst = db, worstHz = hz;
    }
    for (size_t k = 0; k < bandX.size(); ++k)
      if (bandX[k] > loudest * 1e-4)
        balance = std::max(balance, std::fabs(10 * std::log10(std::max(bandY[k], 1e-20) / bandX[k])));
    if (n > 1) {
      seam = std::max(seam, static_cast<double>(std::fabs(y[0] - y[n - 1])));
      for (size_t i = 1; i < n; ++i) inside = std::max(inside, static_cast<double>(std::fabs(y[i] - y[i - 1])));
    }
  }
  std::printf("| %s | %ju | %.1f dB | %.1f dB at %.0f Hz | %.2f dB | %.3f of %.3f | %zu of %zu |\n",
              ogg.filename().string().c_str(), static_cast<uintmax_t>(std::filesystem::file_size(ogg)),
              10 * std::log10(sig / std::max(err, 1e-20)), worst, worstHz, balance, seam, inside, b.frames(), a.frames());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sound_quality DIR [DIR...]   (folders that sfxgen wrote with --wav)\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::printf("%s\n| file | bytes | snr | worst band | balance | seam jump of largest jump | length |\n|---|---:|---:|---:|---:|---:|---:|\n", argv[i]);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[i]))
      if (e.path().extension() == ".ogg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) Report(f);
  }
  return 0;
}
