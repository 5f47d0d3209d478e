/*
 * Draws the on-screen keyboard on top of juce::MidiKeyboardComponent, with keys tinted by
 * KeyColours, keys outside the root octave dimmed when asked, and a white outline around the root
 * octave. The base class places keys through getKeyPosition, which either gives all 128 notes
 * equal widths or uses getPianoKeyPosition, and then calls drawWhiteNote and drawBlackNote for
 * each key. The constructor stops the base class's state poll. After that, NoteWatcher wakes the
 * message thread on each note, and drawNoteChanges runs the poll's update once. A listener on the
 * root tree reapplies the key width when midiKeyboardSize changes, unless a fixed width was given.
 */
#include "ui/frame/MidiKeyboard.h"

#include "model/IDs.h"
#include "ui/frame/FontHelper.h"
#include "ui/frame/UIColours.h"

namespace
{
    // Key width used when keyWidthForSize has no width for the root's midiKeyboardSize.
    constexpr float defaultJuceKeyWidth = 16.0f;

    bool isBlack (int midiNote) noexcept
    {
        return juce::MidiMessage::isMidiNoteBlack (midiNote);
    }

    // The component's state poll sits behind its private juce::Timer base. A C-style cast is
    // the conversion the language allows to an inaccessible base (the same conversion as a
    // static_cast would make), so the keyboard can stop the poll and run its update itself.
    juce::Timer& keyStatePoll (juce::MidiKeyboardComponent& keyboard) noexcept
    {
        return *(juce::Timer*) &keyboard;
    }
}

MidiKeyboard::MidiKeyboard (juce::MidiKeyboardState& keyboardState, RootData& rootDataToUse,
                            float blackNoteLengthProportion, float fixedWidth)
    : juce::MidiKeyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard),
      rootData (rootDataToUse),
      keyColours (rootDataToUse),
      fixedKeyWidth (fixedWidth),
      noteWatcher (keyboardState, [this] { drawNoteChanges(); })
{
    // Stopped first, so redraws of notes played from elsewhere come only from NoteWatcher and not
    // also from the twenty-per-second poll.
    keyStatePoll (*this).stopTimer();

    setColour (shadowColourId, juce::Colours::transparentBlack);
    setColour (whiteNoteColourId, juce::Colours::transparentBlack);
    setColour (keySeparatorLineColourId, UIColours::midiKeyboardSeparatorLine);
    setColour (textLabelColourId, UIColours::midiKeyboardText);
    setColour (upDownButtonBackgroundColourId, UIColours::greyButtonBackground);
    setColour (upDownButtonArrowColourId, juce::Colours::white);

    // A nonzero fixed width always wins. Otherwise size 2 gives 55 and an unknown size such as 0
    // gives 16.
    if (fixedKeyWidth != 0.0f)
        setKeyWidth (fixedKeyWidth);
    else
        setKeyWidth (keyWidthForSize (rootData.midiKeyboardSize.get()).value_or (defaultJuceKeyWidth));

    // In white-keys-only mode the given proportion is ignored. A value of 1 gives black keys full
    // length when they are drawn as white keys, and 0 hides them when the tuning ignores black
    // keys. Otherwise the proportion is clamped, so 1.3 becomes 1.0.
    if (rootData.whiteKeysOnly.get())
        setBlackNoteLengthProportion (drawsBlackNotesAsWhite() ? 1.0f : 0.0f);
    else
        setBlackNoteLengthProportion (juce::jlimit (0.0f, 1.0f, blackNoteLengthProportion));

    // Any key colour change repaints the whole keyboard.
    keyColours.onChange = [this] { repaint(); };
    // Registered last and removed in the destructor, so property callbacks only reach a fully
    // built keyboard.
    rootData.state.addListener (this);
}

MidiKeyboard::~MidiKeyboard()
{
    rootData.state.removeListener (this);
}

MidiKeyboard::NoteWatcher::NoteWatcher (juce::MidiKeyboardState& stateToWatch, std::function<void()> onNoteChange)
    : state (stateToWatch),
      waker (std::move (onNoteChange))
{
    state.addListener (this);
}

MidiKeyboard::NoteWatcher::~NoteWatcher()
{
    state.removeListener (this);
}

// Reached through the waker on the message thread, even when the note came from the audio thread.
void MidiKeyboard::drawNoteChanges()
{
    // The component's own update: it repaints the keys whose state differs from what it drew.
    keyStatePoll (*this).timerCallback();
}

std::optional<float> MidiKeyboard::keyWidthForSize (int midiKeyboardSize) noexcept
{
    // Only sizes 1 to 3 have a width. The constructor falls back to 16 for other sizes, and a
    // later change to one of them keeps the current width.
    switch (midiKeyboardSize)
    {
        case 1: return 20.0f;
        case 2: return 55.0f;
        case 3: return 85.0f;
        default: return std::nullopt;
    }
}

void MidiKeyboard::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Keyboards with a fixed width ignore size changes, and every other property is ignored.
    if (property != IDs::midiKeyboardSize || fixedKeyWidth != 0.0f)
        return;

    // An unknown size leaves the width as it is, but the keyboard is still laid out again below.
    if (const auto width = keyWidthForSize (rootData.midiKeyboardSize.get()))
        setKeyWidth (*width);

    resized();
}

bool MidiKeyboard::drawsBlackNotesAsWhite() const
{
    // Read live, so the result follows the current tuning as it changes; with no tuning it is
    // false.
    return rootData.whiteKeysOnly.get()
        && rootData.currentTuning != nullptr
        && ! rootData.currentTuning->ignoreBlackKeys.get();
}

juce::Range<float> MidiKeyboard::getKeyPosition (int midiNoteNumber, float targetKeyWidth) const
{
    if (drawsBlackNotesAsWhite())
    {
        // Equal-width layout: note n starts at n times the width. For example, width 20 puts note
        // 60 at 1200 to 1220. A negative width gives a zero-length key.
        const auto start = (float) midiNoteNumber * targetKeyWidth;
        return { start, start + juce::jmax (0.0f, targetKeyWidth) };
    }

    return getPianoKeyPosition (midiNoteNumber, targetKeyWidth, getBlackNoteWidthProportion());
}

juce::Range<float> MidiKeyboard::getPianoKeyPosition (int midiNoteNumber, float targetKeyWidth,
                                                      float blackNoteWidthProportion) noexcept
{
    // JUCE's piano layout, computed afresh each time: JUCE keeps the black-key offsets in a
    // function-local static made from the width proportion of the first keyboard that
    // asked, so a keyboard with another proportion (the mapping view's 1.0) would get
    // its black keys placed for the first keyboard's width.
    const auto r = blackNoteWidthProportion;
    // Start of each pitch class in white-key units within its octave. Black keys are pulled left
    // by part of their width; for example, index 1 with r 0.7 starts at 0.58.
    const float notePositions[] = { 0.0f, 1.0f - r * 0.6f, 1.0f, 2.0f - r * 0.4f, 2.0f,
                                    3.0f, 4.0f - r * 0.7f, 4.0f, 5.0f - r * 0.5f, 5.0f, 6.0f - r * 0.3f, 6.0f };

    // The double modulo keeps the pitch class in 0 to 11 for negative notes, so -1 gives pitch
    // class 11 in octave -1.
    const auto note = ((midiNoteNumber % 12) + 12) % 12;
    const auto octave = (midiNoteNumber - note) / 12;
    // For example, note 61 at width 20 with r 0.7 is pitch class 1 in octave 5. It starts at 700 +
    // 11.6 = 711.6 and is 14 wide.
    const auto start = (float) octave * 7.0f * targetKeyWidth + notePositions[note] * targetKeyWidth;
    const auto width = juce::MidiMessage::isMidiNoteBlack (note) ? r * targetKeyWidth : targetKeyWidth;

    return { start, start + width };
}

//==============================================================================
bool MidiKeyboard::isDimmed (int midiNoteNumber) const
{
    // Nothing is dimmed while the option is off or there is no tuning.
    if (! dimOutsideRootOctave || rootData.currentTuning == nullptr)
        return false;

    const auto rootOctaveNotes = rootData.currentTuning->getRootOctaveNotes();
    // With an empty root octave the upper bound becomes note 0, so every note above 0 is dimmed.
    // The lower bound is the keyboard's range start, not the root octave's first note.
    const auto lastRootOctaveNote = rootOctaveNotes.isEmpty() ? 0 : rootOctaveNotes.getLast();

    return midiNoteNumber < getRangeStart() || midiNoteNumber > lastRootOctaveNote;
}

void MidiKeyboard::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                  bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    const auto keyColour = keyColours.getColour (midiNoteNumber);
    // The pitch colour is desaturated and darkened. Keys with no colour get a darker grey.
    const auto base = keyColour ? keyColour->withSaturation (0.25f).darker (0.4f)
                                : juce::Colours::grey.darker (0.2f);
    auto fill = base;

    if (isDimmed (midiNoteNumber))
    {
        // Dimmed keys get no press or hover colour, only a much darker fill at half alpha.
        fill = base.darker (0.9f).withAlpha ((juce::uint8) 0x80);
    }
    else
    {
        // A pressed white key takes the key-down colour outright, where a black key overlays it on
        // its base.
        if (isDown)
            fill = findColour (keyDownOverlayColourId);

        if (isOver)
            fill = fill.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    }

    g.setColour (fill);
    // The fill is inset on both sides. The jmax calls keep the size from going negative on very
    // narrow or flat keys.
    g.fillRoundedRectangle (area.getX() + whiteKeyInset, area.getY(),
                            juce::jmax (area.getWidth() - 2.0f * whiteKeyInset, 0.0f),
                            juce::jmax (area.getHeight(), 0.0f), keyCornerSize);

    const auto text = getWhiteNoteText (midiNoteNumber);

    if (text.isNotEmpty())
    {
        g.setColour (textColour);
        // Text height is capped at 12 and at 0.9 of the key width, so a key width of 10 gives 9.
        g.setFont (fonts->light16.withHeight (juce::jmin (getKeyWidth() * 0.9f, 12.0f)).withHorizontalScale (0.8f));

        switch (getOrientation())
        {
            case horizontalKeyboard:
                // Bottom-centred text, with 1 pixel of margin on the left and 2 at the bottom.
                g.drawText (text, juce::Rectangle<float> (area.getX() + 1.0f, area.getY(),
                                                          juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                                          juce::jmax (area.getHeight() - 2.0f, 0.0f)),
                            juce::Justification::centredBottom, false);
                break;
            case verticalKeyboardFacingLeft:
                g.drawText (text, area.reduced (juce::jmin (2.0f, area.getWidth() / 2.0f), juce::jmin (2.0f, area.getHeight() / 2.0f)),
                            juce::Justification::centredLeft, false);
                break;
            case verticalKeyboardFacingRight:
                g.drawText (text, area.reduced (juce::jmin (2.0f, area.getWidth() / 2.0f), juce::jmin (2.0f, area.getHeight() / 2.0f)),
                            juce::Justification::centredRight, false);
                break;
            default:
                break;
        }
    }

    // The outline follows the full key area, not the inset fill.
    g.setColour (lineColour);
    g.drawRoundedRectangle (area, keyCornerSize, 1.0f);
}

void MidiKeyboard::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                  bool isDown, bool isOver, juce::Colour)
{
    // Black notes then look like white ones, using the keyboard's separator and label colours
    // instead of the colour passed in.
    if (drawsBlackNotesAsWhite())
    {
        drawWhiteNote (midiNoteNumber, g, area, isDown, isOver,
                       findColour (keySeparatorLineColourId), findColour (textLabelColourId));
        return;
    }

    const auto keyColour = keyColours.getColour (midiNoteNumber);
    const auto base = keyColour ? keyColour->withSaturation (0.25f).darker (0.6f)
                                : juce::Colours::darkgrey;
    auto fill = base;

    if (isDimmed (midiNoteNumber))
    {
        fill = base.darker (1.0f).darker (0.2f);
    }
    else
    {
        if (isDown)
            fill = fill.overlaidWith (findColour (keyDownOverlayColourId));

        if (isOver)
            fill = fill.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    }

    juce::Path key;
    // Only the bottom two corners are rounded, since the key hangs from the top edge.
    key.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             keyCornerSize, keyCornerSize, false, false, true, true);
    g.setColour (fill);
    g.fillPath (key);

    // A pressed black key also gets a frame in its base colour under the separator stroke.
    if (isDown)
    {
        g.setColour (base);
        g.drawRect (area, 1.0f);
    }

    g.setColour (findColour (keySeparatorLineColourId));
    g.strokePath (key, juce::PathStrokeType (1.0f));
}

//==============================================================================
void MidiKeyboard::paint (juce::Graphics& g)
{
    // Keys first, then a 5-pixel shadow fading down from the top edge, then the root-octave
    // outline over both.
    juce::KeyboardComponentBase::paint (g);

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 5.0f, false));
    g.fillRect (0, 0, getWidth(), juce::jmin (getHeight(), 5));

    const auto outline = createRootOctaveOutline();

    if (! outline.isEmpty())
    {
        g.setColour (juce::Colours::white);
        // The outline is made of thin filled rectangles, and stroking them at 2 pixels thickens
        // every piece.
        g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

juce::Path MidiKeyboard::createRootOctaveOutline() const
{
    juce::Path path;

    // Only a keyboard showing the full 0 to 127 range gets an outline.
    if (getRangeStart() != 0 || getRangeEnd() != 127 || rootData.currentTuning == nullptr)
        return path;

    const auto range = rootData.currentTuning->getRootOctaveRange();
    const auto start = range.getStart();
    const auto end = range.getEnd();

    // The end is exclusive, so last is end - 1. Ranges outside 0 to 128, and empty ranges, draw
    // nothing.
    if (start < 0 || end > 128 || end <= start)
        return path;

    const auto last = end - 1;
    auto key = [this] (int note) { return getRectangleForKey (note); };

    // At full black length every key is a full-height rectangle, so one rectangle from the first
    // key to the last encloses the octave.
    if (getBlackNoteLengthProportion() == 1.0f)
    {
        path.addRectangle (key (start).getUnion (key (last)));
        return path;
    }

    const auto height = (float) getHeight();
    const auto blackLength = getBlackNoteLength();
    // Steps sit at the bottom of the black keys and are 1 pixel high, or less when the black
    // length is under 1.
    const auto stepHeight = juce::jmin (blackLength, 1.0f);
    const auto stepY = blackLength - stepHeight;

    // A vertical piece of an edge lies inside the key it belongs to.
    auto verticalInside = [&path] (juce::Rectangle<float> owner, bool onLeftEdge, float top, float bottom)
    {
        // Each vertical piece is at most 1 pixel wide and stays inside its owner key, on the
        // chosen side.
        const auto w = juce::jmin (owner.getWidth(), 1.0f);
        const auto x = onLeftEdge ? owner.getX() : owner.getRight() - w;
        path.addRectangle (x, top, w, juce::jmax (bottom - top, 0.0f));
    };

    auto horizontalStep = [&path, stepY, stepHeight] (float x1, float x2)
    {
        path.addRectangle (juce::jmin (x1, x2), stepY, std::abs (x2 - x1), stepHeight);
    };

    float xl, xb;

    // A white start under a black neighbour: the edge runs down that black key's right side, steps
    // left to the white key's left edge, then runs to the bottom. The top and bottom lines then
    // start at different x values.
    if (! isBlack (start) && start > 0 && isBlack (start - 1))
    {
        const auto notch = key (start - 1);
        verticalInside (notch, false, 0.0f, blackLength);
        horizontalStep (key (start).getX(), notch.getRight());
        verticalInside (key (start), true, stepY, height);
        xl = notch.getRight();
        xb = key (start).getX();
    }
    else if (isBlack (start))
    {
        const auto blackKey = key (start);
        // Clamped to 127. Reading start - 1 below is fine because a black start is never note 0.
        const auto whiteAbove = key (juce::jmin (start + 1, 127));
        verticalInside (blackKey, true, 0.0f, blackLength);
        horizontalStep (blackKey.getX(), key (start - 1).getRight());
        verticalInside (whiteAbove, true, stepY, height);
        xl = blackKey.getX();
        xb = whiteAbove.getX();
    }
    else
    {
        // A white start with no black key below it gets one straight full-height edge.
        verticalInside (key (start), true, 0.0f, height);
        xl = key (start).getX();
        xb = xl;
    }

    float xr, xe;

    // Mirrors the left edge: a white last note with a black note above it notches around that
    // black key's left side.
    if (! isBlack (last) && end <= 127 && isBlack (end))
    {
        const auto notch = key (end);
        verticalInside (notch, true, 0.0f, blackLength);
        horizontalStep (notch.getX(), key (last).getRight());
        verticalInside (key (last), false, stepY, height);
        xr = notch.getX();
        xe = key (last).getRight();
    }
    else if (isBlack (last))
    {
        const auto blackKey = key (last);
        const auto whiteBelow = key (last - 1);
        verticalInside (blackKey, false, 0.0f, blackLength);
        horizontalStep (blackKey.getRight(), whiteBelow.getRight());
        verticalInside (whiteBelow, false, stepY, height);
        xr = blackKey.getRight();
        xe = whiteBelow.getRight();
    }
    else
    {
        verticalInside (key (last), false, 0.0f, height);
        xr = key (last).getRight();
        xe = xr;
    }

    // The top and bottom lines, 1 pixel high, join the two edges. The top runs from xl to xr and
    // the bottom from xb to xe.
    path.addRectangle (xl, 0.0f, juce::jmax (xr - xl, 0.0f), 1.0f);
    path.addRectangle (xb, height - 1.0f, juce::jmax (xe - xb, 0.0f), 1.0f);
    return path;
}
