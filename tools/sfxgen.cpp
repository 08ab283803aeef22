// sfxgen: synthesises every sound of the game and encodes it as Ogg Vorbis (44.1 kHz).
//
//   sfxgen <outdir> [--music-quality Q] [--effect-quality Q] [--wav] [--digests FILE]
//
// writes <outdir>/SE/*.ogg (interface and run effects), <outdir>/Player/*.ogg (the character's
// step, item and death clips) and <outdir>/Music/bgm.ogg (the looping background music). Q is
// libvorbis's VBR quality, -0.1 to 1.0 (the defaults below are the smallest that sound the same
// as the PCM, measured in docs/PERFORMANCE.md); --wav also writes each sound as 16-bit PCM WAV
// beside it, to listen to or measure against; --digests FILE writes one line per sound of its
// 16-bit PCM (src/gen/Digest.h), which the page's test sets against the music the page makes
// with the same code. The sounds themselves are src/gen/Sounds.cpp, computed from fixed notes
// and fixed noise seeds; the stream serial is fixed, so two builds write the same bytes.
// Standard library and libvorbisenc only: it runs at build time before anything else exists.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "gen/Digest.h"
#include "gen/Sounds.h"

namespace {

constexpr int kRate = sfgen::kSampleRate;

// ---------------------------------------------------------------------------------------------
// Output.

/// libvorbis's VBR quality for the music and for the effects (0.3: about 110 kbit/s for the
/// stereo music). Below it the music's band levels drift by more than 2 dB from the PCM's
/// (bench/sound_quality); the effects are so short that a lower quality saves almost nothing.
constexpr float kMusicQuality = 0.3f;
constexpr float kEffectQuality = 0.3f;

void Put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, uint32_t v) {
    Put16(f, static_cast<uint16_t>(v & 0xffff));
    Put16(f, static_cast<uint16_t>(v >> 16));
}

std::FILE* OpenOut(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) std::fprintf(stderr, "sfxgen: cannot write %s; check that the folder is writable\n", path.string().c_str());
    return f;
}

bool CloseOut(std::FILE* f, const std::filesystem::path& path) {
    bool ok = std::ferror(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "sfxgen: writing %s failed\n", path.string().c_str());
    return ok;
}

/// Writes interleaved samples in [-1, 1] as a 16-bit PCM WAV file.
bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int channels) {
    std::FILE* f = OpenOut(path);
    if (!f) return false;
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);  // PCM
    Put16(f, static_cast<uint16_t>(channels));
    Put32(f, kRate);
    Put32(f, static_cast<uint32_t>(kRate * channels * 2));
    Put16(f, static_cast<uint16_t>(channels * 2));
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, bytes);
    for (float v : samples) Put16(f, static_cast<uint16_t>(sfgen::ToPcm16(v)));
    return CloseOut(f, path);
}

/// Writes interleaved samples in [-1, 1] as one Ogg Vorbis stream at a VBR quality. The stream
/// ends exactly on the last sample (the final page's granule position), so a loop decodes to
/// the length it was made with.
bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& samples, int channels, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, kRate, quality) != 0) {
        std::fprintf(stderr, "sfxgen: libvorbis refuses quality %.2f for %d channels\n", quality, channels);
        vorbis_info_clear(&vi);
        return false;
    }
    std::FILE* f = OpenOut(path);
    if (!f) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x53464758);  // fixed serial: the same bytes on every build

    ogg_page page;
    auto writePage = [&] {
        std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f);
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f);
    };
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &id, &comments, &codebooks);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &page)) writePage();  // audio starts on a page of its own

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 4096;
    bool eos = false;
    for (size_t at = 0; !eos;) {
        const size_t n = std::min(chunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    writePage();
                    eos = ogg_page_eos(&page) != 0;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) {
                writePage();
                eos = ogg_page_eos(&page) != 0;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return CloseOut(f, path);
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: sfxgen <outdir> [--music-quality Q] [--effect-quality Q] [--wav] [--digests FILE]\n"
        "  writes SE/, Player/ and Music/ Ogg Vorbis files there (Q: -0.1 to 1.0; --wav adds PCM copies;\n"
        "  --digests writes a digest line for each sound's PCM to FILE)\n";
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    float musicQuality = kMusicQuality, effectQuality = kEffectQuality;
    bool wav = false;
    std::string digests;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--music-quality" || arg == "--effect-quality") && i + 1 < argc) {
            char* end = nullptr;
            const float q = std::strtof(argv[++i], &end);
            if (!end || *end || !(q >= -0.1f && q <= 1.0f)) {
                std::fprintf(stderr, "sfxgen: %s wants a number from -0.1 to 1.0, not '%s'\n", arg.c_str(), argv[i]);
                return 2;
            }
            (arg == "--music-quality" ? musicQuality : effectQuality) = q;
        } else if (arg == "--wav") {
            wav = true;
        } else if (arg == "--digests" && i + 1 < argc) {
            digests = argv[++i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    std::error_code ec;
    for (const char* sub : {"SE", "Player", "Music"}) {
        std::filesystem::create_directories(root / sub, ec);
        if (ec) {
            std::fprintf(stderr, "sfxgen: cannot create %s: %s\n", (root / sub).string().c_str(), ec.message().c_str());
            return 1;
        }
    }

    bool ok = true;
    std::string lines;
    for (const sfgen::SoundDef& s : sfgen::SoundDefs()) {
        const std::vector<float> pcm = sfgen::MakeSound(s);
        const std::string path = std::string("Sound/") + s.path;
        const float q = s.channels == 2 ? musicQuality : effectQuality;
        ok = WriteOgg(root / (std::string(s.path) + ".ogg"), pcm, s.channels, q) && ok;
        const std::filesystem::path pcmFile = root / (std::string(s.path) + ".wav");
        if (wav) ok = WriteWav(pcmFile, pcm, s.channels) && ok;
        else std::filesystem::remove(pcmFile, ec);  // an older build's copy would ship beside the Ogg
        if (!digests.empty()) lines += sfgen::SoundDigestLine(path, s.channels, sfgen::ToPcm16(pcm)) + "\n";
    }
    if (!digests.empty()) {
        if (std::FILE* f = OpenOut(digests)) {
            std::fwrite(lines.data(), 1, lines.size(), f);
            ok = CloseOut(f, digests) && ok;
        } else {
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
