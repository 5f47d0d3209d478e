/*
 * Shows one format's plug-in search path in a FileSearchPathListComponent, loaded from the
 * application settings when the overlay opens and written back in its destructor, after which
 * onClose runs.
 */
#include "instrument/PluginSearchPathOverlay.h"

#include "ui/frame/UIColours.h"

PluginSearchPathOverlay::PluginSearchPathOverlay (juce::AudioPluginFormat& formatToEdit)
    : format (formatToEdit)
{
    addAndMakeVisible (pathList);
    pathList.setPath (settings->getPluginSearchPath (format));
}

PluginSearchPathOverlay::~PluginSearchPathOverlay()
{
    const auto key = ApplicationSettings::getPluginSearchPathKey (format.getName());
    const auto path = pathList.getPath();
    if (path.getNumPaths() > 0)
        settings->userSettings->setValue (key, path.toString());
    else
        settings->userSettings->removeValue (key);

    if (onClose)
        onClose();
}

// Any click on the dimmed area around the list closes the editor, and the destructor saves the
// path.
void PluginSearchPathOverlay::mouseDown (const juce::MouseEvent&)
{
    delete this;
}

void PluginSearchPathOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 128));
    g.setColour (UIColours::dialogBorder);
    g.drawRect (pathList.getBounds().expanded (1), 1);
}

void PluginSearchPathOverlay::resized()
{
    pathList.setBounds (getLocalBounds().withSizeKeepingCentre (500, 300));
}
