/*
 * Declares the program's colours as named constants, read directly by the views: UIColours for the
 * main frame and SimpleSynthUIColours for the synthesizer panel. Each name is its own object, so
 * names that hold the same value today stay independent, and changing one never changes another.
 * The values are built from their texts during static initialisation, before any code of the
 * program runs.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The program's palette: every view takes its colours from here (or from JUCE's
    named colours), so the look stays consistent and can be changed in one place.

    The values are written as ARGB hexadecimal texts and read with
    juce::Colour::fromString, which skips any character that is not a hex digit
    (such as a leading '#'). They are inline variables, so any static object of
    another file that includes this header is initialised after them.
*/
namespace UIColours
{
    /* The browser fills the current row with this colour and uses a 20% darker shade of it while
       that row is hovered. toggleFill and alertWindowButtonBackgroundBlue hold the same value as
       separate constants, since hex digits read the same in either case. */
    inline const juce::Colour blue                            = juce::Colour::fromString ("FF376DB3");
    inline const juce::Colour mainBackground                  = juce::Colour::fromString ("FF16181A");
    inline const juce::Colour buttonBackgroundBlack           = juce::Colour::fromString ("FF000000");
    inline const juce::Colour buttonBackgroundGrey            = juce::Colour::fromString ("FF272b31");
    /* The browser's New, Save and Save As buttons use this as their fill. */
    inline const juce::Colour buttonBackgroundLightGrey       = juce::Colour::fromString ("FF4b5263");
    inline const juce::Colour buttonBackgroundDarkBlue        = juce::Colour::fromString ("FF1B1D24");
    /* The browser's title text is drawn in this colour. */
    inline const juce::Colour textBlue                        = juce::Colour::fromString ("FFA0ABC5");
    /* The browser uses this for rows that are not current, and for the search field's text and
       caret. */
    inline const juce::Colour textLightGrey                   = juce::Colour::fromString ("FFb8BFCF");
    inline const juce::Colour textLightishGrey                = juce::Colour::fromString ("FFC2C6D1");
    inline const juce::Colour textGrey                        = juce::Colour::fromString ("FF95979F");
    /* The browser draws the search field's placeholder word in this colour. */
    inline const juce::Colour textDarkGrey                    = juce::Colour::fromString ("FF757E8E");
    inline const juce::Colour textLight                       = juce::Colour::fromString ("FFEAE9E5");
    inline const juce::Colour textAlmostWhite                 = juce::Colour::fromString ("FFF2F2F2");
    /* The current row's title in the browser is drawn in this colour. */
    inline const juce::Colour textWhite                       = juce::Colour::fromString ("FFFFFFFF");
    /* The browser paints both its header and its bottom button band in this colour. */
    inline const juce::Colour sectionHeaderBackground         = juce::Colour::fromString ("FF454C5C");
    /* The browser fills a hovered row that is not current with this colour.
       midiKeyboardSeparatorLine, comboBoxBackGround and rotarySliderOutlineColourId hold the same
       value. */
    inline const juce::Colour browserItemBackground           = juce::Colour::fromString ("FF1C2024");
    inline const juce::Colour browserDescriptionBackground    = juce::Colour::fromString ("FF1F2027");
    inline const juce::Colour rowBackground                   = juce::Colour::fromString ("FF3D424E");
    inline const juce::Colour rowBorder                       = juce::Colour::fromString ("FF252A2D");
    /* rowText holds the same value as scaleBackground; the two change independently. */
    inline const juce::Colour rowText                         = juce::Colour::fromString ("FF2C3038");
    inline const juce::Colour rowTabGrey                      = juce::Colour::fromString ("FF5F6473");
    /* pluginBorder and dialogBorder hold the same value; the two change independently. */
    inline const juce::Colour pluginBorder                    = juce::Colour::fromString ("FF7E828D");
    /* Besides popups, the browser sets this as an outline colour on its three buttons. */
    inline const juce::Colour popupBorder                     = juce::Colour::fromString ("FF191919");
    inline const juce::Colour dialogBorder                    = juce::Colour::fromString ("FF7E828D");
    inline const juce::Colour buttonBorder                    = juce::Colour::fromString ("FF232834");
    inline const juce::Colour popupBackground                 = juce::Colour::fromString ("FF32343F");
    /* The browser paints its list body, below the header, in this colour. */
    inline const juce::Colour scaleBackground                 = juce::Colour::fromString ("FF2C3038");
    inline const juce::Colour toolPanelBackground             = juce::Colour::fromString ("FF24292E");
    /* The browser fills both the search field and a rounded margin 2 pixels wider around it with
       this colour, so the two read as one shape. */
    inline const juce::Colour searchBarBackground             = juce::Colour::fromString ("FF14171A");
    inline const juce::Colour menuBarBackground               = juce::Colour::fromString ("FF282A33");
    inline const juce::Colour arrow                           = juce::Colour::fromString ("FF586074");
    inline const juce::Colour toggleBorder                    = juce::Colour::fromString ("FF545a68");
    inline const juce::Colour toggleFill                      = juce::Colour::fromString ("FF376db3");
    inline const juce::Colour greyButtonBackground            = juce::Colour::fromString ("FF343742");
    inline const juce::Colour scrollbar                       = juce::Colour::fromString ("FF4f5766");
    inline const juce::Colour midiKeyboardSeparatorLine       = juce::Colour::fromString ("FF1C2024");
    inline const juce::Colour midiKeyboardText                = juce::Colour::fromString ("FF181E22");
    inline const juce::Colour topBarBackground                = juce::Colour::fromString ("FF464C62");
    inline const juce::Colour topBarCurrentScaleBackground    = juce::Colour::fromString ("FF151618");
    inline const juce::Colour topBarOutputBackground          = juce::Colour::fromString ("FF2D3039");
    inline const juce::Colour settingsMenuBackground          = juce::Colour::fromString ("FF414652");
    inline const juce::Colour settingsMenuSeperator           = juce::Colour::fromString ("FF565F71");
    /* The leading '#' is skipped, as in the other texts written this way, so these three read as
       eight-digit ARGB like the rest. */
    inline const juce::Colour warningIconBackgroundRed        = juce::Colour::fromString ("#FFFF5D5D");
    inline const juce::Colour confirmationIconBackgroundGreen = juce::Colour::fromString ("#FF47B477");
    inline const juce::Colour alertWindowButtonBackgroundBlue = juce::Colour::fromString ("#FF376DB3");

    /** The lines and direction dots of the lattice view and its legend: a quiet grey
        below the text greys, so the lattice reads as a grid behind the notes. */
    inline const juce::Colour latticeGrey                     = juce::Colour::fromString ("FF5A6070");
}

/** The palette of the built-in synthesizer's panel and its knobs. */
namespace SimpleSynthUIColours
{
    /* The synthesizer panel's colours are written in the same ARGB text form as UIColours. */
    inline const juce::Colour backgroundColor                = juce::Colour::fromString ("FF404652");
    inline const juce::Colour backgroundGradientColor        = juce::Colour::fromString ("FF2A2E36");
    inline const juce::Colour separatorLineColor             = juce::Colour::fromString ("FF484F5C");
    inline const juce::Colour headerTextColor                = juce::Colour::fromString ("FFF7EBC8");
    inline const juce::Colour comboBoxArrow                  = juce::Colour::fromString ("FF5A646E");
    inline const juce::Colour comboBoxBackGround             = juce::Colour::fromString ("FF1C2024");
    inline const juce::Colour sliderBackgroundColor          = juce::Colour::fromString ("FF212328");
    /* The first two digits are the alpha, so this value is fully transparent. A gradient toward it
       fades out rather than darkening. */
    inline const juce::Colour sliderBackgroundTopColor       = juce::Colour::fromString ("00000000");
    inline const juce::Colour sliderBackgroundBottomColor    = juce::Colour::fromString ("FF383844");
    inline const juce::Colour sliderBackgroundGradientTarget = juce::Colour::fromString ("FF5D6264");
    inline const juce::Colour sliderThumbForegroundColor     = juce::Colour::fromString ("FF6C84A5");
    inline const juce::Colour sliderThumbTopGradient         = juce::Colour::fromString ("FF405B66");
    inline const juce::Colour sliderThumbBottomGradient      = juce::Colour::fromString ("FF737E9C");
    /* The texts from here on begin with '#', which is skipped. rotarySliderOutlineColourId is a
       colour value, not a juce colour ID, despite its name. */
    inline const juce::Colour rotarySliderOutlineColourId    = juce::Colour::fromString ("#FF1C2024");
    inline const juce::Colour gradientStartColour            = juce::Colour::fromString ("#FF88B1E8");
    inline const juce::Colour gradientCentreColour           = juce::Colour::fromString ("#FF8EA6B6");
    inline const juce::Colour gradientEndColour              = juce::Colour::fromString ("#FFFFF0C9");
    inline const juce::Colour thumbUpperColor                = juce::Colour::fromString ("#FF252628");
    inline const juce::Colour thumbLowerColor                = juce::Colour::fromString ("#FF3D4148");
}
