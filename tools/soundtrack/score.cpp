#include "score.h"

#include "instruments.h"

namespace {

// Parts that a section can switch on.
enum Part : unsigned {
    KICK = 1u << 0,       // four on the floor
    PULSE = 1u << 1,      // soft kick on beats 1 and 3
    SNARE = 1u << 2,      // beats 2 and 4
    GHOSTS = 1u << 3,     // quiet extra snares
    HATS = 1u << 4,       // closed hat on the off-beats
    HATS16 = 1u << 5,     // quiet closed hats on the sixteenths between
    OPEN_HATS = 1u << 6,  // open hat on the off-beats instead of closed
    BASS = 1u << 7,       // rolling saw bass
    SUB = 1u << 8,        // held sine bass
    PAD = 1u << 9,
    ARP = 1u << 10,       // sixteenth-note arpeggio
    LEAD = 1u << 11,      // the main melody
    HARMONY = 1u << 12,   // the melody a third below
    RIFF = 1u << 13,      // off-beat chord stabs
    BELLS = 1u << 14,     // the breakdown's melody
    ROLL = 1u << 15,      // snare roll in the section's last bar, kick silent on its last beat
    RISER = 1u << 16,     // noise sweep over the section's last two bars
    CRASH = 1u << 17,     // crash on the first beat
    CADENCE = 1u << 18,   // the closing melody over the section's two bars
    CHIMES = 1u << 19,    // soft bells on the chord's top notes, twice a bar
};

struct Section {
    int from;         // first bar
    int to;           // bar after the last
    unsigned parts;
    float padCutoff;  // Hz
    float bright;     // bass filter, 0..1
    float arpCutoff;  // Hz
    float gain;       // level of the whole section: the swarm's part is the loudest
};

// Bar 8k starts at 16k seconds: every scene change falls on a section boundary.
const Section sections[] = {
    // title
    {0, 2, PAD | ARP | CHIMES, 700.0f, 0.0f, 600.0f, 1.0f},
    {2, 4, PAD | ARP | PULSE | CHIMES, 900.0f, 0.0f, 1000.0f, 1.0f},
    // build-up under the plasma
    {4, 6, PAD | ARP | KICK | BASS | HATS, 1100.0f, 0.2f, 1300.0f, 0.62f},
    {6, 8, PAD | ARP | KICK | BASS | HATS | SNARE | ROLL | RISER, 1500.0f, 0.45f, 1800.0f, 0.72f},
    // the drop: tunnel and hearts
    {8, 16, CRASH | KICK | SNARE | HATS | HATS16 | BASS | PAD | LEAD, 2200.0f, 0.8f, 0.0f, 0.88f},
    // stars and greetings
    {16, 20, CRASH | KICK | SNARE | HATS | HATS16 | BASS | PAD | ARP, 2000.0f, 0.7f, 2600.0f, 0.78f},
    {20, 24, KICK | SNARE | HATS | HATS16 | OPEN_HATS | BASS | PAD | ARP | LEAD | HARMONY, 2200.0f, 0.8f, 2600.0f, 0.8f},
    // breakdown under the metaballs
    {24, 26, CRASH | PAD | SUB | BELLS, 900.0f, 0.0f, 0.0f, 0.85f},
    {26, 28, PAD | SUB | HATS16 | RISER, 1300.0f, 0.0f, 0.0f, 0.85f},
    // tunnel and greetings
    {28, 32, CRASH | KICK | HATS | BASS | PAD | ARP, 1400.0f, 0.5f, 2000.0f, 0.78f},
    {32, 36, KICK | SNARE | HATS | HATS16 | BASS | PAD | ARP | LEAD | ROLL, 2000.0f, 0.7f, 2400.0f, 0.8f},
    // flames
    {36, 40, CRASH | KICK | SNARE | GHOSTS | HATS | BASS | PAD | RIFF, 1800.0f, 0.7f, 0.0f, 0.84f},
    {40, 44, KICK | SNARE | GHOSTS | HATS | HATS16 | BASS | PAD | RIFF | LEAD | ROLL | RISER, 2000.0f, 0.8f, 0.0f, 0.88f},
    // the swarm: everything
    {44, 56, CRASH | KICK | SNARE | HATS | HATS16 | OPEN_HATS | BASS | PAD | ARP | LEAD | HARMONY, 2600.0f, 1.0f, 3000.0f, 1.0f},
    // the image shaken by the bass
    {56, 60, CRASH | KICK | SNARE | HATS | HATS16 | BASS | PAD | ARP, 1600.0f, 1.0f, 2200.0f, 0.9f},
    // the cadence
    {60, 62, KICK | SNARE | HATS | BASS | PAD | CADENCE | ROLL, 2000.0f, 0.8f, 0.0f, 0.92f},
};
constexpr int FINAL_BAR = 62;

struct Chord {
    int root;      // bass note, octave 1-2
    int notes[4];  // pad voicing
};

const Chord dMinor{38, {50, 57, 62, 65}};
const Chord bFlat{34, {46, 53, 58, 62}};
const Chord fMajor{41, {53, 57, 60, 65}};
const Chord cMajor{36, {48, 55, 60, 64}};
const Chord aMajor{33, {45, 52, 57, 61}};
const Chord dMajor{38, {50, 57, 62, 66}};

const Chord& chordOfBar(int bar)
{
    static const Chord* const loop[4] = {&dMinor, &bFlat, &fMajor, &cMajor};
    if (bar >= FINAL_BAR)
        return dMajor;
    if (bar == 60)
        return bFlat;
    if (bar == 61)
        return aMajor;
    return *loop[bar % 4];
}

struct Note {
    int pitch;   // MIDI, 0 for a rest
    int eighths; // length
};

// The melody, four bars; the second time round its last bar falls to the tonic.
const Note melody[] = {
    {81, 2}, {79, 1}, {77, 1}, {79, 2}, {81, 2}, // Dm
    {77, 2}, {79, 2}, {74, 3}, {77, 1},          // Bb
    {84, 2}, {81, 1}, {79, 1}, {81, 2}, {77, 2}, // F
    {79, 3}, {76, 1}, {79, 2}, {72, 2},          // C
};
const Note melodyEnding[] = {{79, 2}, {81, 2}, {74, 4}};
const Note cadence[] = {{74, 4}, {77, 4}, {76, 2}, {73, 2}, {76, 2}, {79, 2}};

// The breakdown's bell tune over four bars, lengths in eighths.
const Note bellTune[] = {
    {81, 2}, {79, 2}, {77, 4}, {74, 2}, {77, 2}, {79, 4},
    {81, 2}, {84, 2}, {81, 2}, {79, 2}, {79, 4}, {76, 2}, {79, 2},
};

double barTime(int bar)
{
    return bar * BAR_SECONDS;
}

constexpr double EIGHTH = BAR_SECONDS / 8.0;
constexpr double SIXTEENTH = BAR_SECONDS / 16.0;

// The note `steps` scale degrees away in D natural minor (D E F G A Bb C); a note outside
// the scale counts as the scale note below it.
int diatonic(int note, int steps)
{
    static const int scale[7] = {0, 2, 3, 5, 7, 8, 10}; // semitones above D
    const int fromD = note - 2;
    int octave = fromD / 12;
    const int pitchClass = fromD % 12;
    int degree = 0;
    for (int i = 0; i < 7; ++i)
        if (scale[i] <= pitchClass)
            degree = i;
    degree += steps;
    while (degree < 0) {
        degree += 7;
        --octave;
    }
    while (degree >= 7) {
        degree -= 7;
        ++octave;
    }
    return 2 + octave * 12 + scale[degree];
}

// Plays a list of notes from `start`, `unit` seconds per length step.
void playLine(Buses& buses, const Note* notes, int count, double start, double unit, bool harmony)
{
    double t = start;
    for (int i = 0; i < count; ++i) {
        const double length = notes[i].eighths * unit;
        if (notes[i].pitch > 0) {
            lead(buses.leads, t, length * 0.9, notes[i].pitch, 0.28f, -0.15f);
            if (harmony)
                lead(buses.leads, t, length * 0.9, diatonic(notes[i].pitch, -2), 0.15f, 0.35f);
        }
        t += length;
    }
}

void playDrums(Buses& buses, const Section& s, int bar)
{
    const double t0 = barTime(bar);
    const bool rollBar = (s.parts & ROLL) != 0 && bar == s.to - 1;
    for (int beat = 0; beat < 4; ++beat) {
        const double t = t0 + beat * 0.5;
        const bool lastBeatOfRoll = rollBar && beat == 3;
        if ((s.parts & KICK) && !lastBeatOfRoll) {
            kick(buses.drums, t, 0.65f);
            buses.kickTimes.push_back(t);
        }
        if ((s.parts & PULSE) && beat % 2 == 0) {
            kick(buses.drums, t, 0.4f);
            buses.kickTimes.push_back(t);
        }
        if ((s.parts & SNARE) && beat % 2 == 1 && !rollBar)
            snare(buses.wetDrums, t, 0.45f);
        if (s.parts & HATS)
            hat(buses.drums, t + 0.25, (s.parts & OPEN_HATS) ? 0.22f : 0.3f, (s.parts & OPEN_HATS) != 0, 0.3f);
        if (s.parts & HATS16) {
            hat(buses.drums, t + 0.125, 0.12f, false, -0.3f);
            hat(buses.drums, t + 0.375, 0.12f, false, -0.3f);
        }
    }
    if (s.parts & GHOSTS) {
        const int positions[] = {7, 10, 15};
        for (int p : positions)
            snare(buses.wetDrums, t0 + p * SIXTEENTH, 0.16f);
    }
    if (rollBar) {
        // Eighths, then sixteenths, then thirty-seconds, rising in level.
        for (int i = 0; i < 4; ++i)
            snare(buses.wetDrums, t0 + i * EIGHTH, 0.25f + 0.05f * i);
        for (int i = 0; i < 4; ++i)
            snare(buses.wetDrums, t0 + 1.0 + i * SIXTEENTH, 0.35f + 0.04f * i);
        for (int i = 0; i < 8; ++i)
            snare(buses.wetDrums, t0 + 1.5 + i * SIXTEENTH / 2.0, 0.4f + 0.05f * i);
    }
    if ((s.parts & CRASH) && bar == s.from)
        crash(buses.wetDrums, t0, 0.3f);
    if ((s.parts & RISER) && bar == s.to - 2)
        riser(buses.wetDrums, t0, 2.0 * BAR_SECONDS, 0.35f);
}

void playHarmony(Buses& buses, const Section& s, int bar)
{
    const double t0 = barTime(bar);
    const Chord& chord = chordOfBar(bar);
    if (s.parts & PAD)
        pad(buses.pads, t0, BAR_SECONDS - 0.05, chord.notes, 4, 0.26f, s.padCutoff);
    if (s.parts & BASS) {
        // Off-beat sixteenths round the kick: root, octave, root.
        for (int beat = 0; beat < 4; ++beat)
            for (int step = 1; step < 4; ++step) {
                const int note = chord.root + (step == 2 ? 12 : 0);
                bass(buses.bass, t0 + beat * 0.5 + step * SIXTEENTH, SIXTEENTH * 0.8, note, 0.34f, s.bright);
            }
    }
    if (s.parts & CHIMES) {
        bell(buses.leads, t0, chord.notes[3] + 12, 0.2f, -0.3f);
        bell(buses.leads, t0 + 1.0, chord.notes[2] + 12, 0.15f, 0.3f);
    }
    if (s.parts & SUB)
        subBass(buses.bass, t0, BAR_SECONDS - 0.1, chord.root, 0.4f);
    if (s.parts & ARP) {
        const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
        for (int i = 0; i < 16; ++i) {
            const int k = order[i % 8];
            const int note = k == 4 ? chord.notes[0] + 24 : chord.notes[k] + 12;
            pluck(buses.leads, t0 + i * SIXTEENTH, note, 0.13f, s.arpCutoff, i % 2 == 0 ? -0.5f : 0.5f);
        }
    }
    if (s.parts & RIFF) {
        const int hits[] = {2, 3, 5, 7};
        for (int h : hits)
            for (int n = 1; n < 4; ++n)
                pluck(buses.leads, t0 + h * EIGHTH, chord.notes[n], 0.07f, 2400.0f, n == 1 ? -0.4f : n == 3 ? 0.4f : 0.0f);
    }
}

void playMelodies(Buses& buses, const Section& s, int bar)
{
    const int phraseBar = (bar - s.from) % 4;
    if ((s.parts & CADENCE) && bar == s.from)
        playLine(buses, cadence, sizeof cadence / sizeof cadence[0], barTime(bar), EIGHTH, false);
    if ((s.parts & LEAD) && phraseBar == 0 && bar + 4 <= s.to) {
        const bool ending = ((bar - s.from) / 4) % 2 == 1;
        const int count = sizeof melody / sizeof melody[0];
        const int ending0 = count - 4;
        const bool harmony = (s.parts & HARMONY) != 0;
        playLine(buses, melody, ending ? ending0 : count, barTime(bar), EIGHTH, harmony);
        if (ending)
            playLine(buses, melodyEnding, 3, barTime(bar + 3), EIGHTH, harmony);
    }
    if ((s.parts & BELLS) && bar == s.from) {
        double t = barTime(bar);
        for (const Note& n : bellTune) {
            bell(buses.leads, t, n.pitch, 0.35f, 0.2f);
            bell(buses.leads, t + 0.01, n.pitch - 12, 0.12f, -0.3f);
            t += n.eighths * EIGHTH;
        }
    }
}

void playEnding(Buses& buses)
{
    const double t = barTime(FINAL_BAR);
    kick(buses.drums, t, 0.65f);
    buses.kickTimes.push_back(t);
    crash(buses.wetDrums, t, 0.35f);
    pad(buses.pads, t, 3.0, dMajor.notes, 4, 0.24f, 1800.0f);
    subBass(buses.bass, t, 3.0, dMajor.root, 0.45f);
    lead(buses.leads, t, 2.0, 78, 0.15f, -0.15f);
    const int chime[] = {74, 78, 81, 86};
    for (int i = 0; i < 4; ++i)
        bell(buses.leads, t + i * EIGHTH, chime[i], 0.16f, -0.4f + 0.27f * i);
}

} // namespace

Buses::Buses()
    : drums(sampleAt(SONG_SECONDS)), wetDrums(sampleAt(SONG_SECONDS)), bass(sampleAt(SONG_SECONDS)),
      pads(sampleAt(SONG_SECONDS)), leads(sampleAt(SONG_SECONDS)),
      barGains(static_cast<std::size_t>(SONG_SECONDS / BAR_SECONDS) + 1, 1.0f)
{
}

void playScore(Buses& buses)
{
    for (const Section& s : sections)
        for (int bar = s.from; bar < s.to; ++bar) {
            buses.barGains[static_cast<std::size_t>(bar)] = s.gain;
            playDrums(buses, s, bar);
            playHarmony(buses, s, bar);
            playMelodies(buses, s, bar);
        }
    playEnding(buses);
}
