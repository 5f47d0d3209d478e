#pragma once

#include "ui/frame/Dialog.h"

/**
    The About box of the settings menu: the program's title line, its version and
    build, and the credits, with one "OK" button.

    Create it, then hand it in a Dialog::Overlay to the main component's
    showOverlay; it has already sized itself: 250 pixels wide, 20 per text line,
    or taller when the text needs more room.
    The version is the one the application reports, so the two never disagree.
*/
class AboutDialog : public Dialog
{
public:
    AboutDialog();

    void resized() override;

    /** "Kelvara Studio (" + JUCE's name of the running wrapper type + ")": "Standalone" in
        the standalone programs, "Undefined" elsewhere. The same in both editions. */
    static juce::String createTitleLine();

    /** The lines of the About text, in order: version, build, credits. */
    static juce::StringArray createTextLines();

    /** The version the build gives the program. */
    static juce::String getVersionText();

    /** The build number the build supplies. */
    static juce::String getBuildNumber();

    /** The day the program was built, as "Feb 12 2026" (no leading zero in the day). */
    static juce::String getBuildDate();

    static constexpr int width = 250;
    static constexpr int heightPerLine = 20;

    juce::TextEditor titleEditor;
    juce::TextEditor textEditor;

private:
    void makeReadOnlyDisplay (juce::TextEditor& editor);
    void growToFitText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
