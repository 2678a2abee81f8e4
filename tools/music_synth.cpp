// The synthesizer of the show's music: wavetable pads, plucked and bell tones, bass and
// drums, mixed in stereo with a small room reverb. Melodies come from a seeded random
// walk over the scale, so every run writes the same music.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/music_writer.h"
#include "tools/tree_math.h"

namespace {

// Renders three stereo pieces by adding each voice sample by sample into a mix_bus, then running
// reverb and level scaling once in bus_finish. Every voice turns its start time into a sample
// index with sample_at and reads the two shared wavetables through tables() and table_read. The
// piece functions place chords, notes and drum hits bar by bar, drawing their choices from seeded
// random_source values and melody_walk, so each random stream must be read in the same order to
// keep the result. All voices must be added before bus_finish, and fade_out works on the scaled
// pcm that bus_finish returns.
constexpr int sample_rate = 22050;
// Each table stores table_size + 1 entries; the last repeats the first point of the cycle, so
// table_read can read table[i + 1] for i = table_size - 1 without wrapping.
constexpr int table_size = 4096;

struct wave_tables {
    float sine[table_size + 1];
    float soft_saw[table_size + 1];  // harmonics 1..10 falling as 1 / h^1.6: a mellow buzz
};

// Both tables are filled in double precision and stored as float; entry i is the phase
// 2π·i/table_size.
wave_tables tables_build() {
    wave_tables t{};
    for (int i = 0; i <= table_size; ++i) {
        const double a = 2.0 * M_PI * i / table_size;
        t.sine[i] = static_cast<float>(std::sin(a));
        double saw = 0;
        for (int h = 1; h <= 10; ++h) saw += std::sin(a * h) / std::pow(h, 1.6);
        // The factor 0.62 lowers the summed harmonics, whose first term alone already reaches the
        // sine's full level.
        t.soft_saw[i] = static_cast<float>(saw * 0.62);
    }
    return t;
}

const wave_tables& tables() {
    // A function-local static is built on the first call only, so the per-sample calls in every
    // voice pay the build cost once.
    static const wave_tables built = tables_build();
    return built;
}

// One cycle of the table at a phase in cycles.
float table_read(const float* table, double phase) {
    // Keeps only the fraction of any accumulated phase: 2.25 becomes 0.25 and -0.25 becomes 0.75,
    // so voices can let their phase grow without bound.
    phase -= std::floor(phase);
    if (phase >= 1.0) phase = 0.0;  // a tiny negative phase rounds up to exactly 1
    // Linear interpolation between neighbouring entries: phase 0.3 gives x = 1228.8, i = 1228 and
    // f = 0.8.
    const double x = phase * table_size;
    const int i = static_cast<int>(x);
    const float f = static_cast<float>(x - i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// Note 69 gives 440 Hz and every 12 steps double it, so 57 gives 220 Hz; fractional notes are
// allowed.
float midi_frequency(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// A stereo bus; with `wrap` set, sounds running past the end continue at the start, so a
// looping tune has no seam.
struct mix_bus {
    std::vector<float> left, right;
    bool wrap = false;

    // Both channels get seconds × sample_rate zeroed samples, truncated; 16 seconds gives 352800.
    explicit mix_bus(double seconds, bool looped = false)
        : left(static_cast<size_t>(seconds * sample_rate)),
          right(static_cast<size_t>(seconds * sample_rate)),
          wrap(looped) {}

    // Indices below zero are dropped; past the end they are dropped too, unless wrap is set, in
    // which case they are taken modulo the length, so n + 5 lands on 5.
    void add(long index, float sample, float pan) {
        const long n = static_cast<long>(left.size());
        if (index < 0) return;
        if (index >= n) {
            if (!wrap) return;
            index %= n;
        }
        // Equal-power pan: -1 left, 0 centre, 1 right. A voice keeps one pan, so the
        // gains of the last pan are kept.
        if (pan != last_pan) {
            // Maps pan to an angle from 0 to π/2: pan -1 gives gains 1 and 0, and pan 0 gives
            // about 0.707 on each side, keeping the summed power constant.
            const float a = (pan + 1.0f) * 0.25f * pi_f;
            gain_left = std::cos(a);
            gain_right = std::sin(a);
            last_pan = pan;
        }
        left[static_cast<size_t>(index)] += sample * gain_left;
        right[static_cast<size_t>(index)] += sample * gain_right;
    }

    // The starting gains are those of pan 0, which matches last_pan, so a first call at pan 0
    // needs no recomputation.
    float last_pan = 0.0f, gain_left = std::cos(0.25f * pi_f), gain_right = std::sin(0.25f * pi_f);
};

// Truncates toward zero: 0.5 seconds gives sample 11025.
long sample_at(double seconds) { return static_cast<long>(seconds * sample_rate); }

// A held chord: two slightly detuned buzzing voices per note, slow attack and release.
void pad_chord(mix_bus& bus, double start, double hold, const std::vector<int>& notes, float amplitude) {
    const double attack = 1.2, release = 2.2;
    // Each note is rendered for hold plus release, so a chord rings 2.2 seconds past its hold.
    const long n = sample_at(hold + release);
    const long first = sample_at(start);
    // Amplitude is split evenly over the notes, so a chord's level does not grow with its size.
    const float per_note = amplitude / static_cast<float>(notes.size());
    for (size_t k = 0; k < notes.size(); ++k) {
        const double f = midi_frequency(static_cast<float>(notes[k]));
        // Spreads the notes evenly from -0.6 to 0.6: three notes get -0.6, 0 and 0.6.
        const float pan = notes.size() > 1 ? -0.6f + 1.2f * k / (notes.size() - 1) : 0.0f;
        // Starting phases differ per note and between the two voices, so the buzzes do not start
        // in step.
        double p1 = 0.13 * k, p2 = 0.57 + 0.11 * k, vibrato = 0.0, fading = 1.0;
        // Per-sample factor that lowers fading by e^-2.6, about 0.074, over release seconds.
        const double fade_step = std::exp(-2.6 / release / sample_rate);
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / sample_rate;
            // Fading only starts once t passes hold.
            if (t > hold) fading *= fade_step;
            // The level rises linearly over the 1.2-second attack.
            const double env = std::min(1.0, t / attack) * fading;
            vibrato += (4.7 + 0.3 * k) / sample_rate;
            // Vibrato of 4.7 + 0.3·k Hz and ±0.25% depth on the first voice only; with its 0.21%
            // sharp tuning against the second voice's 0.21% flat, the pair beats.
            const double wobble = 1.0 + 0.0025 * table_read(tables().sine, vibrato);
            p1 += f * 1.0021 * wobble / sample_rate;
            p2 += f * 0.9979 / sample_rate;
            const float s = 0.5f * (table_read(tables().soft_saw, p1) + table_read(tables().soft_saw, p2));
            bus.add(first + i, s * per_note * static_cast<float>(env), pan);
        }
    }
}

// A plucked string: decaying partials, the high ones dying first.
void pluck_note(mix_bus& bus, double start, float note, float amplitude, float pan, double decay) {
    const double f = midi_frequency(note);
    // The note is rendered for 2.5 × decay seconds at most.
    const long n = sample_at(decay * 2.5);
    const long first = sample_at(start);
    for (int h = 1; h <= 7; ++h) {
        // Partials stop above 0.45 × sample_rate (about 9922 Hz), below the Nyquist limit: at note
        // 96 (about 2093 Hz) only harmonics 1 to 4 remain.
        if (f * h > sample_rate * 0.45) break;
        // The decay rate grows by 0.6 / decay per harmonic, so higher partials die sooner.
        const double rate = (1.0 + 0.6 * (h - 1)) / decay;
        // Weights fall as 1/h, with the second harmonic cut further to 80%.
        const float weight = amplitude / static_cast<float>(h) * (h == 2 ? 0.8f : 1.0f);
        double phase = 0.0, decaying = 1.0;
        const double step = std::exp(-rate / sample_rate);
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / sample_rate;
            decaying *= step;
            const double env = decaying * std::min(1.0, t / 0.003);
            if (env < 1e-4) break;
            phase += f * h / sample_rate;
            bus.add(first + i, table_read(tables().sine, phase) * weight * static_cast<float>(env), pan);
        }
    }
}

// A bell: a sine carrier whose brightness (the modulation index) fades with the tone.
void bell_note(mix_bus& bus, double start, float note, float amplitude, float pan, double decay,
               double ratio) {
    const double f = midi_frequency(note);
    // Rendered for 3 × decay seconds, when the decay envelope has fallen to about e^-3.
    const long n = sample_at(decay * 3.0);
    const long first = sample_at(start);
    double carrier = 0, modulator = 0, decaying = 1.0, index = 2.2;
    const double step = std::exp(-1.0 / decay / sample_rate);
    // The modulation index starts at 2.2 and falls by a factor e every 0.4 seconds, so the tone
    // dulls as it decays.
    const double index_step = std::exp(-2.5 / sample_rate);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        decaying *= step;
        index *= index_step;
        const double env = decaying * std::min(1.0, t / 0.002);
        modulator += f * ratio / sample_rate;
        carrier += f / sample_rate;
        // Phase modulation: the modulator's sine times index is in radians, so dividing by 2π
        // turns it into cycles added to the carrier phase.
        const double s =
            table_read(tables().sine, carrier + index * table_read(tables().sine, modulator) / (2.0 * M_PI));
        bus.add(first + i, static_cast<float>(s * env) * amplitude, pan);
    }
}

void bass_note(mix_bus& bus, double start, double hold, float note, float amplitude) {
    const double f = midi_frequency(note);
    // An extra 80 ms after hold carries the release ramp.
    const long n = sample_at(hold + 0.08);
    const long first = sample_at(start);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // A 6 ms attack, then a fall from 1 toward 0.6 with a time constant of 1/6 second.
        double env = std::min(1.0, t / 0.006) * (0.6 + 0.4 * std::exp(-t * 6.0));
        if (t > hold) env *= std::max(0.0, 1.0 - (t - hold) / 0.08);
        phase += f / sample_rate;
        // The fundamental with weaker second and third harmonics.
        const float s = table_read(tables().sine, phase) + 0.35f * table_read(tables().sine, phase * 2) +
                        0.12f * table_read(tables().sine, phase * 3);
        // tanh soft-clips the sum at drive 1.4, keeping each sample within amplitude × env,
        // centred.
        bus.add(first + i, std::tanh(1.4f * s) * amplitude * static_cast<float>(env), 0.0f);
    }
}

void kick_hit(mix_bus& bus, double start, float amplitude) {
    const long n = sample_at(0.45);
    const long first = sample_at(start);
    double phase = 0, sweep = 1.0, decaying = 1.0;
    const double sweep_step = std::exp(-28.0 / sample_rate), step = std::exp(-7.5 / sample_rate);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        sweep *= sweep_step;
        decaying *= step;
        // The pitch falls from 125 Hz toward 45 Hz at a rate of 28 per second, giving the kick's
        // drop.
        phase += (45.0 + 80.0 * sweep) / sample_rate;
        const double env = decaying * std::min(1.0, t / 0.001);
        bus.add(first + i, table_read(tables().sine, phase) * amplitude * static_cast<float>(env), 0.0f);
    }
}

void noise_hit(mix_bus& bus, double start, float amplitude, double decay_rate, float tone, float pan,
               uint64_t seed) {
    random_source noise = random_seeded(seed);
    // Length lasts until env reaches e^-6: a decay_rate of 16 gives about 0.385 seconds and 55
    // gives about 0.119 seconds.
    const long n = sample_at(6.0 / decay_rate + 0.01);
    const long first = sample_at(start);
    float previous = 0;
    // The body is a 185 Hz sine with its own fast decay of 30 per second; tone scales it.
    double phase = 0, body_env = 1.0, env = 1.0;
    const double body_step = std::exp(-30.0 / sample_rate);
    const double step = std::exp(-decay_rate / sample_rate);
    for (long i = 0; i < n; ++i) {
        const float white = random_unit(noise) * 2.0f - 1.0f;
        const float bright = white - previous;  // a first difference keeps the hiss high
        previous = white;
        phase += 185.0 / sample_rate;
        body_env *= body_step;
        env *= step;
        const float body = tone * table_read(tables().sine, phase) * static_cast<float>(body_env);
        bus.add(first + i, (0.5f * bright + body) * amplitude * static_cast<float>(env), pan);
    }
}

void snare_hit(mix_bus& bus, double start, float amplitude, uint64_t seed) {
    // Snare: slower decay, a 0.6 body and a slight pan to the right.
    noise_hit(bus, start, amplitude, 16.0, 0.6f, 0.1f, seed);
}

void hat_hit(mix_bus& bus, double start, float amplitude, uint64_t seed) {
    // Hi-hat: no body, faster decay and a slight pan to the left.
    noise_hit(bus, start, amplitude, 55.0, 0.0f, -0.3f, seed);
}

// A small stereo room (four damped combs and two all-passes per side).
struct comb_filter {
    std::vector<float> line;
    size_t at = 0;
    float store = 0;
    // line's length is the delay; line must be non-empty before the first call.
    float process(float in, float feedback, float damp) {
        const float out = line[at];
        // store is a one-pole low-pass on the fed-back signal, so with a higher damp the tail
        // loses highs faster.
        store = out * (1.0f - damp) + store * damp;
        line[at] = in + store * feedback;
        if (++at == line.size()) at = 0;
        return out;
    }
};

struct allpass_filter {
    std::vector<float> line;
    size_t at = 0;
    // An all-pass with a 0.5 feedback gain; it smears echoes in time without reshaping the
    // spectrum.
    float process(float in) {
        const float delayed = line[at];
        const float out = -in + delayed;
        line[at] = in + delayed * 0.5f;
        if (++at == line.size()) at = 0;
        return out;
    }
};

void reverb_apply(std::vector<float>& samples, float wet, int spread) {
    const int comb_lengths[4] = {557, 593, 641, 677};
    const int allpass_lengths[2] = {278, 220};
    comb_filter combs[4];
    allpass_filter passes[2];
    // spread lengthens every delay line, so the channel run with 23 decorrelates from the one run
    // with 0.
    for (int i = 0; i < 4; ++i) combs[i].line.assign(static_cast<size_t>(comb_lengths[i] + spread), 0.0f);
    for (int i = 0; i < 2; ++i)
        passes[i].line.assign(static_cast<size_t>(allpass_lengths[i] + spread / 2), 0.0f);
    for (auto& sample : samples) {
        // Combs run in parallel on a 0.12-scaled input, then the all-passes run in series; the
        // result is added in place to the dry sample, weighted by wet. Filter state starts at zero
        // on each call.
        const float in = sample * 0.12f;
        float sum = 0;
        for (auto& comb : combs) sum += comb.process(in, 0.8f, 0.3f);
        for (auto& pass : passes) sum = pass.process(sum);
        sample += wet * sum;
    }
}

// Reverb and a gentle level: the loudest peak ends at 0.8. A looped tune is processed
// twice in a row and its second pass kept, so the tail of the end rings into the start.
pcm_stereo bus_finish(const mix_bus& bus, float wet) {
    pcm_stereo pcm;
    pcm.rate = sample_rate;
    // The loop is doubled so the reverb state at the start of the kept second half already holds
    // the tail of the end.
    if (bus.wrap) {
        std::vector<float> left = bus.left, right = bus.right;
        left.insert(left.end(), bus.left.begin(), bus.left.end());
        right.insert(right.end(), bus.right.begin(), bus.right.end());
        reverb_apply(left, wet, 0);
        reverb_apply(right, wet, 23);
        pcm.left.assign(left.begin() + static_cast<long>(bus.left.size()), left.end());
        pcm.right.assign(right.begin() + static_cast<long>(bus.right.size()), right.end());
    } else {
        pcm.left = bus.left;
        pcm.right = bus.right;
        reverb_apply(pcm.left, wet, 0);
        reverb_apply(pcm.right, wet, 23);
    }
    // The floor 1e-6 keeps a silent bus from dividing by zero.
    float peak = 1e-6f;
    for (size_t i = 0; i < pcm.left.size(); ++i)
        peak = std::max({peak, std::fabs(pcm.left[i]), std::fabs(pcm.right[i])});
    // A peak of 2.0 gives a gain of 0.4.
    const float gain = 0.8f / peak;
    for (size_t i = 0; i < pcm.left.size(); ++i) {
        pcm.left[i] *= gain;
        pcm.right[i] *= gain;
    }
    return pcm;
}

// Fades the end of a piece out over the given span.
void fade_out(pcm_stereo& pcm, double from, double to) {
    const long a = sample_at(from), b = sample_at(to);
    for (long i = a; i < static_cast<long>(pcm.left.size()); ++i) {
        // g falls linearly from 1 at from to 0 at to and is squared: halfway gives 0.25. Samples
        // at or after to are silenced, and a from past the end changes nothing.
        const float g = i >= b ? 0.0f : 1.0f - static_cast<float>(i - a) / static_cast<float>(b - a);
        pcm.left[static_cast<size_t>(i)] *= g * g;
        pcm.right[static_cast<size_t>(i)] *= g * g;
    }
}

// A seeded walk over scale notes: mostly steps, sometimes leaps, kept inside a range.
struct melody_walk {
    random_source source;
    std::vector<int> scale;
    int position;

    int next() {
        const int r = random_int(source, 0, 9);
        // Low draws step down or up by one, a few leap by two, one keeps the note and the last
        // jumps up three.
        int move = r < 3 ? -1 : r < 6 ? 1 : r < 7 ? -2 : r < 8 ? 2 : r < 9 ? 0 : 3;
        // Clamping keeps position inside the scale, so at either edge moves outward repeat the
        // edge note; scale must not be empty.
        position = std::clamp(position + move, 0, static_cast<int>(scale.size()) - 1);
        return scale[static_cast<size_t>(position)];
    }
};

}  // namespace

pcm_stereo music_loading_tune() {
    // 120 beats per minute, eight bars of A minor: Am F C G Am F C E.
    const double beat = 0.5, bar = 4 * beat;
    // A looped bus of 16 seconds, so tails past the end wrap to the start.
    mix_bus bus(8 * bar, true);
    const std::vector<std::vector<int>> chords = {
        {57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62},
        {57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {56, 59, 64},
    };
    const int roots[8] = {45, 41, 48, 43, 45, 41, 48, 40};
    const int pattern[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 3, 5, 4, 3, 2, 1};
    for (int b = 0; b < 8; ++b) {
        const double t0 = b * bar;
        const auto& c = chords[static_cast<size_t>(b)];
        // The chord and its upper octave; pattern picks among these six in sixteenths, played one
        // more octave up.
        const int tones[6] = {c[0], c[1], c[2], c[0] + 12, c[1] + 12, c[2] + 12};
        pad_chord(bus, t0, bar, c, 0.10f);
        for (int s = 0; s < 16; ++s) {
            const float accent = (s % 4 == 0) ? 0.11f : 0.075f;
            pluck_note(bus, t0 + s * beat / 4, static_cast<float>(tones[pattern[s]] + 12), accent,
                       (s % 2) ? 0.35f : -0.35f, 0.45);
        }
        for (int e = 0; e < 8; ++e) {
            // The bass plays the root, an octave up on the third and seventh eighth of each bar.
            const int note = roots[b] + ((e % 4 == 2) ? 12 : 0);
            bass_note(bus, t0 + e * beat / 2, beat / 2 * 0.85, static_cast<float>(note), 0.16f);
            // Hats fall between the eighths; each hit gets its own seed, 1000 + 16·b + e.
            hat_hit(bus, t0 + e * beat / 2 + beat / 4, 0.05f, 1000u + b * 16u + e);
        }
        kick_hit(bus, t0, 0.35f);
        kick_hit(bus, t0 + 2 * beat, 0.3f);
        snare_hit(bus, t0 + beat, 0.08f, 2000u + b);
        snare_hit(bus, t0 + 3 * beat, 0.08f, 3000u + b);
        // A bell two octaves above the chord's top note, at a modulator ratio of 3.5.
        bell_note(bus, t0, static_cast<float>(c[2] + 24), 0.05f, 0.2f, 0.8, 3.5);
    }
    return bus_finish(bus, 0.35f);
}

pcm_stereo music_show_piece() {
    // 96 beats per minute (a bar of 2.5 seconds), 72 bars in D minor.
    const double beat = 0.625, bar = 4 * beat;
    // 72 bars last 180 seconds; the 2 extra seconds hold the last tails.
    mix_bus bus(72 * bar + 2.0);
    const std::vector<int> dm = {62, 65, 69}, bb = {58, 62, 65}, gm = {55, 58, 62}, a = {57, 61, 64},
                           c = {55, 60, 64}, f = {57, 60, 65};
    const std::vector<int> pentatonic = {62, 65, 67, 69, 72, 74, 77, 79, 81, 84};
    // chance feeds both the opening bells and the closing bells' pans, so changing its draw count
    // in the opening shifts the end.
    random_source chance = random_seeded(9001);

    // Opening, bars 0..9: a dark pad and stray bells.
    const std::vector<const std::vector<int>*> opening = {&dm, &dm, &bb, &bb, &gm, &gm, &a, &a, &dm, &dm};
    for (int b = 0; b < 10; ++b) {
        // The pad fades in: 0.1 in bar 0, 0.2 in bar 1, then 0.3.
        pad_chord(bus, b * bar, bar, *opening[static_cast<size_t>(b)],
                  0.3f * std::min(1.0f, (b + 1) / 3.0f));
        const int count = random_int(chance, 1, 2);
        for (int k = 0; k < count; ++k) {
            const double at = b * bar + random_int(chance, 0, 7) * beat / 2;
            bell_note(bus, at, static_cast<float>(pentatonic[static_cast<size_t>(random_int(chance, 3, 9))]),
                      0.12f, random_range(chance, -0.7f, 0.7f), 1.4, 3.5);
        }
    }
    // Rising, bars 10..23: a heartbeat under a climbing arpeggio.
    const std::vector<const std::vector<int>*> rising = {&dm, &dm, &bb, &bb, &gm, &gm, &a,
                                                         &a,  &dm, &dm, &bb, &bb, &c,  &a};
    for (int k = 0; k < 14; ++k) {
        const int b = 10 + k;
        const auto& chord = *rising[static_cast<size_t>(k)];
        pad_chord(bus, b * bar, bar, chord, 0.22f);
        for (int beat_index : {0, 2}) {
            kick_hit(bus, b * bar + beat_index * beat, 0.45f);
            // A second, softer kick 0.22 seconds after each of beats 1 and 3 forms the heartbeat.
            kick_hit(bus, b * bar + beat_index * beat + 0.22, 0.3f);
        }
        // The arpeggio level climbs from 0.04 to 0.11 over the 14 bars.
        const float level = 0.04f + 0.07f * k / 13.0f;
        for (int e = 0; e < 8; ++e) {
            // e % 3 picks a chord note, the second half-bar moves up an octave, and from bar 17 on
            // everything rises one more octave.
            const int tone = chord[static_cast<size_t>(e % 3)] + (e >= 4 ? 12 : 0) + (k >= 7 ? 12 : 0);
            pluck_note(bus, b * bar + e * beat / 2, static_cast<float>(tone), level, (e % 2) ? 0.4f : -0.4f,
                       0.6);
        }
    }
    // The meteor shower, bars 24..39: four on the floor, a riff, running bass.
    const std::vector<const std::vector<int>*> shower = {&dm, &c, &bb, &a};
    const int shower_roots[4] = {38, 36, 34, 33};
    melody_walk riff{random_seeded(4242), pentatonic, 4};
    std::vector<int> motif;
    // The eight-note motif is drawn once and replayed on every even shower bar.
    for (int i = 0; i < 8; ++i) motif.push_back(riff.next());
    for (int k = 0; k < 16; ++k) {
        const int b = 24 + k;
        const double t0 = b * bar;
        const auto& chord = *shower[static_cast<size_t>(k % 4)];
        pad_chord(bus, t0, bar, chord, 0.13f);
        for (int q = 0; q < 4; ++q) kick_hit(bus, t0 + q * beat, 0.4f);
        snare_hit(bus, t0 + beat, 0.18f, 5000u + k * 2u);
        snare_hit(bus, t0 + 3 * beat, 0.18f, 5001u + k * 2u);
        for (int s = 0; s < 16; ++s)
            hat_hit(bus, t0 + s * beat / 4, (s % 2) ? 0.05f : 0.09f, 6000u + k * 16u + s);
        for (int e = 0; e < 8; ++e)
            bass_note(bus, t0 + e * beat / 2, beat / 2 * 0.8,
                      static_cast<float>(shower_roots[k % 4] + ((e % 2) ? 12 : 0)), 0.2f);
        if (k % 2 == 0) {
            // At bar 32 one more draw replaces the fourth note for the remaining repeats.
            if (k == 8) motif[3] = riff.next();  // the second half turns the riff a little
            for (int i = 0; i < 8; ++i)
                bell_note(bus, t0 + i * beat, static_cast<float>(motif[static_cast<size_t>(i)]), 0.09f, 0.25f,
                          0.5, 2.0);
        }
    }
    // The burning forest, bars 40..63: half-time drums and a plucked tune.
    const std::vector<const std::vector<int>*> forest = {&f, &f, &c, &c, &dm, &dm, &bb, &bb};
    const int forest_roots[8] = {41, 41, 36, 36, 38, 38, 34, 34};
    melody_walk tune{random_seeded(777), pentatonic, 3};
    for (int k = 0; k < 24; ++k) {
        const int b = 40 + k;
        const double t0 = b * bar;
        pad_chord(bus, t0, bar, *forest[static_cast<size_t>(k % 8)], 0.14f);
        // On even bars the bass holds the root for almost two bars.
        if (k % 2 == 0) bass_note(bus, t0, 2 * bar * 0.95, static_cast<float>(forest_roots[k % 8]), 0.16f);
        kick_hit(bus, t0, 0.4f);
        snare_hit(bus, t0 + 2 * beat, 0.12f, 7000u + k);
        for (int e = 0; e < 8; ++e) hat_hit(bus, t0 + e * beat / 2, 0.035f, 8000u + k * 8u + e);
        double at = 0;
        // Fills the bar with quarter or eighth steps, some left silent; the 1e-6 guards against
        // float rounding adding an extra step. Lengths, rests and notes all read the one tune
        // stream.
        while (at < 4 * beat - 1e-6) {
            const double length = random_int(tune.source, 0, 3) == 0 ? beat : beat / 2;
            if (random_int(tune.source, 0, 5) != 0)
                pluck_note(bus, t0 + at, static_cast<float>(tune.next()), 0.1f, -0.2f, 0.7);
            at += length;
        }
    }
    // Fading, bars 64..71: one long D minor and the last bells.
    pad_chord(bus, 64 * bar, 6 * bar, {50, 57, 62, 65}, 0.16f);
    for (int k = 0; k < 6; ++k)
        bell_note(bus, (64 + k) * bar + beat, static_cast<float>(pentatonic[static_cast<size_t>(9 - k)]),
                  0.06f, random_range(chance, -0.6f, 0.6f), 1.6, 3.5);
    pcm_stereo pcm = bus_finish(bus, 0.4f);
    // Fades from bar 66 to bar 71, 165 to 177.5 seconds.
    fade_out(pcm, 66 * bar, 71 * bar);
    return pcm;
}

pcm_stereo music_closing_piece() {
    // 80 beats per minute (a bar of 3 seconds), 20 bars in F major: F Am Bb C.
    const double beat = 0.75, bar = 4 * beat;
    // 20 bars of 3 seconds: 60 seconds, of which only the first 19 bars get notes, leaving the
    // last bar for tails.
    mix_bus bus(20 * bar);
    const std::vector<std::vector<int>> chords = {{57, 60, 65}, {57, 60, 64}, {58, 62, 65}, {55, 60, 64}};
    const std::vector<int> scale = {65, 67, 69, 72, 74, 77, 79, 81, 84};
    melody_walk box{random_seeded(2024), scale, 4};
    for (int b = 0; b < 19; ++b) {
        const double t0 = b * bar;
        pad_chord(bus, t0, bar, chords[static_cast<size_t>(b % 4)], 0.12f);
        for (int q = 0; q < 8; ++q) {
            // Off-beat eighths are skipped on most draws, read from the same stream as the melody.
            if (q % 2 == 1 && random_int(box.source, 0, 2) != 0) continue;
            bell_note(bus, t0 + q * beat / 2, static_cast<float>(box.next() + 12), 0.07f,
                      (q % 2) ? 0.3f : -0.3f, 0.9, 4.0);
        }
    }
    pcm_stereo pcm = bus_finish(bus, 0.45f);
    // Fades from 45 to 57 seconds, so the unfilled last bar stays silent.
    fade_out(pcm, 15 * bar, 19 * bar);
    return pcm;
}
