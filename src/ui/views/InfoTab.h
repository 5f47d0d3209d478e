#pragma once

#include <memory>
#include <vector>

#include "model/RootData.h"
#include "ui/views/RadialGraph.h"
#include "ui/views/WrappedTextView.h"

class KelvaraStudioAudioProcessor;

/**
    The first view of the tabbed view: a summary of the current scale. An icon and
    the scale's title, its description in a read-only box (whole, however long, and
    shown at once: see WrappedTextView), the author, a bar at the
    bottom with one coloured segment per pitch and the pitches' texts standing
    upright above it, and on the right a small radial graph without its tools.

    It changes nothing itself (the graph's dots stay draggable). The title, the
    author and the bar are read afresh by every paint; the description follows
    every change of the current tuning, also while the tab is hidden.
    Message thread only.
*/
class InfoTab : public juce::Component,
                private RootData::CurrentTuningListener
{
public:
    explicit InfoTab (KelvaraStudioAudioProcessor& processor);
    ~InfoTab() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One pitch's part of the bar: its segment (empty when too narrow to draw) and
        where its text stands (the segment's left edge), or no text where it would
        run into the text before it. */
    struct PitchBarSegment
    {
        juce::Rectangle<float> segment;
        bool roundBottomLeft;
        float textX;
        bool showText;
    };

    /** The bar's segments for pitches at these places in the period (ascending): each
        segment runs from where the previous one ended to 2 pixels before the next
        pitch's place (the last one to the bar's end); segments narrower than 4 pixels
        keep no gap. Texts of textHeight pixels stand at the segments' left edges,
        dropped where they would overlap the text drawn before them. */
    static std::vector<PitchBarSegment> layoutPitchBar (const std::vector<float>& normalisedValues,
                                                        juce::Rectangle<float> bar, float textHeight);

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    RadialGraph radialGraph;
    std::unique_ptr<juce::Drawable> icon;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<float> iconArea;
    juce::Font titleFont;
    WrappedTextView descriptionEditor;   // shows a description of any length at once
    juce::Rectangle<int> authorArea;
    juce::Rectangle<float> pitchBarArea;

private:
    void currentTuningChanged() override;
    void paintPitchBar (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoTab)
};
