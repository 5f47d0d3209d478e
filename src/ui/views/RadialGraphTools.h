#pragma once

#include <array>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/RootData.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/frame/TextSlider.h"
#include "ui/views/MiniComboboxLookAndFeel.h"
#include "ui/views/PrimeLimitRatioTable.h"
#include "ui/views/RadialGraphSnapping.h"

class KelvaraStudioAudioProcessor;

/**
    The small panel in the corner of the Graph tab's radial graph. Its upper half
    chooses what the graph shows (interval arcs between sounding notes, coloured
    harmonic arcs, the number of rings); its lower half chooses how a dragged pitch
    snaps (not at all, to an equal division of the period, to a ratio of limited
    prime factors) and offers "Force Snap", which snaps every pitch at once.

    Every control mirrors one property of the root node, so the panel, the graph
    and the saved state always agree; all writes but the collapse are undoable.
    The panel also keeps the sorted list of ratios allowed for prime-limit
    snapping; every radial graph has one, shown or not. Message thread only.
*/
class RadialGraphTools : public juce::Component,
                         private juce::ValueTree::Listener,
                         private RootData::CurrentTuningListener
{
public:
    explicit RadialGraphTools (KelvaraStudioAudioProcessor& processor);
    ~RadialGraphTools() override;

    void paint (juce::Graphics&) override;

    /** The text a drag of a pitch to this clockwise angle writes, by the current settings. */
    juce::String getDragText (double clockwiseAngle, double period) const;

    /** Snaps every pitch of the current scale by the current settings (one undo step). */
    void forceSnap();

    const std::vector<RadialGraphSnapping::SnapRatio>& getSnapRatios() const noexcept { return snapRatios; }

    /** Tables 1 to 8 (the primes 3 to 23), built once per program run. */
    static const RadialGraphSnapping::Tables primeLimitTables;

    /** The panel's fixed size. */
    static constexpr int panelWidth = 125, panelHeight = 198;

    /** A line across the panel. */
    class Divider : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    std::vector<RadialGraphSnapping::SnapRatio> snapRatios;
    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    MinimisedPanel::Button collapseButton { true };
    juce::Label viewLabel;
    juce::ToggleButton relativeIntervalsToggle;
    juce::ToggleButton harmonicsToggle;
    TextSlider harmonicsSlider;
    Divider divider;
    MiniComboboxLookAndFeel comboLookAndFeel;
    juce::Label snappingLabel;
    juce::ToggleButton offToggle;
    juce::ToggleButton edoToggle;
    juce::Label edoCountLabel;
    juce::ToggleButton primeLimitToggle;
    juce::ComboBox primeLimitBox;
    juce::TextButton forceSnapButton;
    const juce::StringArray primeNames { "3", "5", "7", "11", "13", "17", "19", "23" };
    const int maxRatioTerm = RadialGraphSnapping::maxRatioTerm;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void currentTuningChanged() override;

    void setUpSnapToggle (juce::ToggleButton& toggle, SnapMode mode);
    void rebuildSnapRatios();
    void placeControls();

    // The period text the list was built for: a period edit inside a live tuning group
    // reaches the panel only through the current-tuning listener.
    juce::String snapRatiosPeriod;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadialGraphTools)
};
