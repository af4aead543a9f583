// The demonstration content of the simulated console: what a new user sees on the soundboard.

#include "sim/ConsoleSimulator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace sim
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.283185307179586;

/** Stereo 16-bit PCM of the given length, sample (t in seconds) -> -1..1, faded in and out so that
    it starts and ends without a click. */
ConsoleSimulator::Audio render (double seconds, const std::function<double (double)>& sample)
{
    const auto frames = (int) (seconds * sampleRate);
    const auto fade = (int) (0.01 * sampleRate);
    ConsoleSimulator::Audio pcm;
    pcm.reserve ((size_t) frames * 4);

    for (int i = 0; i < frames; ++i)
    {
        const auto gain = std::min ({ 1.0, (double) i / fade, (double) (frames - 1 - i) / fade });
        const auto value = (std::int16_t) std::lround (std::clamp (sample (i / sampleRate) * gain, -1.0, 1.0) * 32767.0);

        for (int channel = 0; channel < 2; ++channel)
        {
            pcm.push_back ((std::uint8_t) (value & 0xFF));
            pcm.push_back ((std::uint8_t) ((value >> 8) & 0xFF));
        }
    }

    return pcm;
}

double tone (double frequency, double t)
{
    return std::sin (twoPi * frequency * t);
}

/** Notes of equal length, one after another. */
std::function<double (double)> melody (std::vector<double> notes, double noteSeconds)
{
    return [notes, noteSeconds] (double t)
    {
        const auto n = std::min ((size_t) (t / noteSeconds), notes.size() - 1);
        const auto within = t - (double) n * noteSeconds;
        return 0.4 * tone (notes[n], t) * std::exp (-3.0 * within);
    };
}

/** A deterministic noise, so that the console's content is the same on every start. */
double noise (double t)
{
    const auto x = std::sin ((double) (std::int64_t) (t * sampleRate) * 12.9898) * 43758.5453;
    return 2.0 * (x - std::floor (x)) - 1.0;
}

struct DemoPad
{
    int index;
    const char* name;
    std::uint32_t colour;    // one of the console's ten pad colours
    std::uint8_t style;      // 0 Replay, 1 Play, 2 Latch, 3 Pause
    double seconds;
    std::function<double (double)> sound;
};
}

void ConsoleSimulator::loadDemoContent()
{
    const DemoPad demo[] {
        { 0, "Intro", 0xff0000, 1, 1.2, melody ({ 523.25, 659.25, 783.99, 1046.5 }, 0.3) },
        { 1, "Applause", 0x008000, 2, 1.5, [] (double t) { return 0.3 * noise (t) * (0.6 + 0.4 * std::sin (twoPi * 9.0 * t)); } },
        { 2, "Drum Roll", 0x51006f, 0, 1.0, [] (double t) { return 0.5 * noise (t) * std::exp (-40.0 * std::fmod (t, 0.06)); } },
        { 3, "Laugh", 0xffffff, 0, 0.9, [] (double t) { return 0.4 * tone (300.0 + 80.0 * std::sin (twoPi * 6.0 * t), t); } },
        { 4, "Outro", 0x002380, 3, 1.2, melody ({ 1046.5, 783.99, 659.25, 523.25 }, 0.3) },
        { 5, "Jingle", 0x804700, 1, 0.8, melody ({ 659.25, 880.0, 659.25, 987.77 }, 0.2) },
        { 8, "Guest In", 0x78a401, 1, 0.6, [] (double t) { return 0.4 * tone (440.0 + 600.0 * t, t); } },
        { 9, "Stinger", 0x800021, 0, 0.5, [] (double t) { return 0.5 * tone (220.0, t) * std::exp (-6.0 * t); } },
        { 10, "Bed Music", 0x00803b, 2, 2.0, melody ({ 392.0, 440.0, 493.88, 440.0 }, 0.5) },
    };

    for (const auto& d : demo)
    {
        auto p = pad (d.index);
        p.red = (std::uint8_t) (d.colour >> 16);
        p.green = (std::uint8_t) (d.colour >> 8);
        p.blue = (std::uint8_t) d.colour;
        p.style = d.style;
        p.name = d.name;
        setPad (d.index, p);
        setPadSound (d.index, 2, render (d.seconds, d.sound));
    }

    setBankName (0, "Morning Show");
    setBankName (1, "Interviews");
}
} // namespace sim
