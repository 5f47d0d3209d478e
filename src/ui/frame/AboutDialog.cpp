#include "ui/frame/AboutDialog.h"

#include "app/BuildInfo.h"
#include "editions/Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#ifndef KELVARA_VERSION_STRING
 #error "The build defines KELVARA_VERSION_STRING, the version the application reports"
#endif

namespace
{
    struct CreditGroup
    {
        const char* heading;
        std::initializer_list<const char*> names;
    };

    const CreditGroup credits[] = {
        { "Concept:", { "Tessary Audio" } },
        { "Code:", { "The Kelvara Studio developers" } },
        { "GUI Design:", { "Tessary Audio" } },
        { "Synth DSP:", { "The Kelvara Studio developers" } },
        { "Special thanks to:", { "Everyone who tried the early versions",
                                  "Everyone who shared their scales",
                                  "The JUCE team" } },
    };
}

AboutDialog::AboutDialog()
    : Dialog ("About", "OK", "")
{
    makeReadOnlyDisplay (titleEditor);
    makeReadOnlyDisplay (textEditor);
    textEditor.setMultiLine (true, true);

    titleEditor.setText (createTitleLine(), false);

    const auto lines = createTextLines();
    textEditor.setText (lines.joinIntoString ("\n"), false);

    setSize (width, heightPerLine * lines.size());
    growToFitText();
}

void AboutDialog::growToFitText()
{
    // Twenty pixels a line leave the text area short of the lines once the fixed rows above
    // and below it are taken off, and long names wrap: the dialog grows by what is missing,
    // so that no line hides behind a scroll bar.
    const int available = textEditor.getHeight() - textEditor.getBorder().getTopAndBottom();
    const int missing = textEditor.getTextHeight() - available;

    if (missing > 0)
        setSize (getWidth(), getHeight() + missing);
}

void AboutDialog::makeReadOnlyDisplay (juce::TextEditor& editor)
{
    addAndMakeVisible (editor);

    // Disabled, so the text can be neither edited nor selected.
    editor.setEnabled (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

void AboutDialog::resized()
{
    Dialog::resized();

    const int contentWidth = juce::jmax (0, getWidth() - 30);
    const int contentHeight = juce::jmax (0, getHeight() - 90);
    const int titleHeight = juce::jmin (contentHeight, 30);

    titleEditor.setBounds (15, 45, contentWidth, titleHeight);
    textEditor.setBounds (15, 45 + titleHeight, contentWidth, contentHeight - titleHeight);
}

juce::String AboutDialog::createTitleLine()
{
    const auto wrapperType = juce::PluginHostType::getPluginLoadedAs();
    // Each program names itself: the MIDI-effect edition is a product of its own.
    return Edition::current().productName + " (" + juce::AudioProcessor::getWrapperTypeDescription (wrapperType) + ")";
}

juce::StringArray AboutDialog::createTextLines()
{
    juce::StringArray lines;
    lines.add ("Version " + getVersionText());
    lines.add ({});
    lines.add ("Build " + getBuildNumber() + ", " + getBuildDate() + " ");
    lines.add ({});

    // The MIDI-effect edition has no synthesizer, so it credits none.
    std::vector<const CreditGroup*> shown;
    for (const auto& group : credits)
        if (! (Edition::current().isMidiEffect() && juce::String (group.heading) == "Synth DSP:"))
            shown.push_back (&group);

    for (size_t i = 0; i < shown.size(); ++i)
    {
        lines.add (shown[i]->heading);

        for (auto* name : shown[i]->names)
            lines.add (name);

        if (i + 1 < shown.size())
            lines.add ({});
    }

    return lines;
}

juce::String AboutDialog::getVersionText()
{
    return KELVARA_VERSION_STRING;
}

juce::String AboutDialog::getBuildNumber()
{
    return BuildInfo::getNumber();
}

juce::String AboutDialog::getBuildDate()
{
    return BuildInfo::getDate();
}
