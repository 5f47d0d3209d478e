#pragma once

/*
    The enumerations whose values are stored in the state tree as integers.
    Their numeric values are part of every saved file: never renumber them.
*/

/** How MIDI is read (input) or written (output). MultiChannel is an output mode only. */
enum class MidiMode
{
    MIDI = 0,
    MPE = 1,
    MultiChannel = 2
};

/** What sounds or receives the retuned notes. */
enum class SynthMode
{
    None = 0,
    RetunedMidi = 1,
    MtsEspMaster = 2
};

/** Which tuning database a scale or the browser refers to. */
enum class DatabaseType
{
    User = 0,
    Public = 1
};

/** How a dragged pitch snaps in the radial graph. */
enum class SnapMode
{
    Off = 0,
    EDO = 1,
    PrimeLimit = 2
};

/** The built-in synthesizer's oscillator shape. */
enum class SynthShape
{
    Sine = 0,
    TriSaw = 1,
    Square = 2
};
