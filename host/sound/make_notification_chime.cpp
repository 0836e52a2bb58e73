// Build-time tool: writes the notification chime as a 16-bit mono WAV file (the build encodes it
// to notif.mp3). Two bell-like tones, a fifth apart, each struck and left to ring out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kLength = 0.9;  // seconds

struct Strike {
  double start;  // seconds
  double frequency;
  double gain;
};

// A5 then E6.
constexpr Strike kStrikes[] = {{0.0, 880.0, 0.8}, {0.14, 1318.51, 1.0}};
// Partials of a small bell: frequency ratio, relative level, decay time in seconds.
constexpr double kPartials[][3] = {{1.0, 1.0, 0.32}, {2.0, 0.35, 0.16}, {3.01, 0.12, 0.08}};

double sampleAt(double t) {
  double s = 0;
  for (const auto& strike : kStrikes) {
    const double local = t - strike.start;
    if (local < 0) continue;
    const double attack = std::min(1.0, local / 0.004);  // no click at the strike
    for (const auto& partial : kPartials) {
      s += strike.gain * partial[1] * attack * std::exp(-local / partial[2]) *
           std::sin(2 * std::numbers::pi * strike.frequency * partial[0] * local);
    }
  }
  return s;
}

void putLe(std::ofstream& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.wav>\n", argv[0]);
    return 2;
  }
  const int count = static_cast<int>(kLength * kSampleRate);
  std::vector<double> samples(count);
  double peak = 0;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double fadeOut = std::min(1.0, (kLength - t) / 0.05);  // ends on silence
    samples[i] = sampleAt(t) * fadeOut;
    peak = std::max(peak, std::abs(samples[i]));
  }
  const double scale = peak > 0 ? 0.7 * 32767 / peak : 0;  // about 3 dB below full scale

  std::ofstream out(argv[1], std::ios::binary);
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(count) * 2;
  out.write("RIFF", 4);
  putLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLe(out, 16, 4);  // format chunk size
  putLe(out, 1, 2);   // PCM
  putLe(out, 1, 2);   // mono
  putLe(out, kSampleRate, 4);
  putLe(out, kSampleRate * 2, 4);  // bytes per second
  putLe(out, 2, 2);                // block align
  putLe(out, 16, 2);               // bits per sample
  out.write("data", 4);
  putLe(out, dataBytes, 4);
  for (double s : samples) putLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * scale))), 2);
  return out.good() ? 0 : 1;
}
