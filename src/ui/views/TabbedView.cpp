/*
 * Builds the five tab buttons, their name labels and views, and keeps the shown view in step with
 * the root property currentTab. The constructor creates each Tab with its icon and view. It stores
 * each one in its named member and also, in order, in tabs, whose index is the value a click
 * writes to currentTab. Every change of that property goes through valueTreePropertyChanged, which
 * sets the toggles and visibility; the constructor also calls it once for the restored value.
 * resized then lays out one centred row of buttons with the labels below them and the views
 * underneath.
 */
#include "ui/views/TabbedView.h"

#include "BinaryData.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/FontHelper.h"
#include "ui/frame/UIColours.h"
#include "ui/views/InfoTab.h"
#include "ui/views/LatticeTab.h"
#include "ui/views/MappingTab.h"
#include "ui/views/PlaceholderView.h"
#include "ui/views/RadialTab.h"
#include "ui/views/TableTab.h"

namespace
{
    // Reads exactly size bytes of the embedded data as UTF-8, so the data need not end in a zero
    // byte.
    juce::String svgText (const char* data, int size)
    {
        return juce::String::fromUTF8 (data, size);
    }

    // The icons draw in white or in this grey, the two colours the button recolours.
    const juce::Colour iconGrey (0xffb8bfcf);
}

//==============================================================================
TabbedView::Tab::Button::Button()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageOnButtonBackground)
{
}

// Scales the base image area about its centre, and cuts the height further to 0.9: at iconScale
// 1.4, a 40 by 30 area becomes 56 by 37.8.
juce::Rectangle<float> TabbedView::Tab::Button::getImageBounds() const
{
    const auto bounds = juce::DrawableButton::getImageBounds();
    return bounds.withSizeKeepingCentre (bounds.getWidth() * iconScale, bounds.getHeight() * 0.9f * iconScale);
}

void TabbedView::Tab::Button::buttonStateChanged()
{
    juce::DrawableButton::buttonStateChanged();

    if (auto* image = getCurrentImage())
    {
        // White parts turn light grey first, so that in the selected state the next replacement
        // catches them too and turns them black.
        image->replaceColour (juce::Colours::white, UIColours::textLightGrey);

        // When selected, both greys become black on the blue background; when not, black and the
        // icon grey become light grey, which also undoes an earlier selected look.
        if (getToggleState())
        {
            image->replaceColour (UIColours::textLightGrey, juce::Colours::black);
            image->replaceColour (iconGrey, juce::Colours::black);
        }
        else
        {
            image->replaceColour (juce::Colours::black, UIColours::textLightGrey);
            image->replaceColour (iconGrey, UIColours::textLightGrey);
        }
    }
}

TabbedView::Tab::Tab (const juce::String& name, const juce::String& svgText, float iconScale,
                      std::unique_ptr<juce::Component> contentToOwn)
    : content (std::move (contentToOwn))
{
    // If the SVG text fails to parse or yields no drawable, the button has no image and only its
    // label names the tab.
    if (auto xml = juce::XmlDocument::parse (svgText))
        if (auto icon = juce::Drawable::createFromSVG (*xml))
            button.setImages (icon.get());

    button.iconScale = iconScale;

    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, UIColours::blue);
    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    // A click only writes currentTab; the toggle state comes from that property, so a click on the
    // already selected tab changes nothing.
    button.setClickingTogglesState (false);

    label.setColour (juce::Label::textColourId, UIColours::textDarkGrey);
    label.setJustificationType (juce::Justification::centred);
    label.setText (name, juce::dontSendNotification);
    label.setFont (FontHelper::makeFont (13.0f));
}

//==============================================================================
TabbedView::TabbedView (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData)
{
    // The views themselves come later; until then each tab shows a stand-in with its name.
    struct TabDescription { const char* name; juce::String icon; float iconScale; std::unique_ptr<Tab>& member; };
    // Each entry binds a name, icon and scale to the member it fills, by reference; the order here
    // is the tab index stored in currentTab.
    TabDescription descriptions[] = {
        { "Info",    svgText (BinaryData::info_svg, BinaryData::info_svgSize),       1.4f, infoTab },
        { "Graph",   svgText (BinaryData::radial_svg, BinaryData::radial_svgSize),   1.4f, graphTab },
        { "Lattice", svgText (BinaryData::lattice_svg, BinaryData::lattice_svgSize), 1.4f, latticeTab },
        { "Table",   svgText (BinaryData::table_svg, BinaryData::table_svgSize),     1.4f, tableTab },
        { "Mapping", svgText (BinaryData::mapping_svg, BinaryData::mapping_svgSize), 1.3f, mappingTab },
    };

    for (auto& description : descriptions)
    {
        std::unique_ptr<juce::Component> content;

        // The view is chosen by which member the entry refers to, comparing addresses.
        if (&description.member == &infoTab)
            content = std::make_unique<InfoTab> (processor);
        else if (&description.member == &graphTab)
            content = std::make_unique<RadialTab> (processor);
        else if (&description.member == &latticeTab)
            content = std::make_unique<LatticeTab> (processor);
        else if (&description.member == &tableTab)
            content = std::make_unique<TableTab> (processor);
        else if (&description.member == &mappingTab)
            content = std::make_unique<MappingTab> (processor);
        else
            content = std::make_unique<PlaceholderView> (description.name);

        description.member = std::make_unique<Tab> (description.name, description.icon,
                                                    description.iconScale, std::move (content));
        // tabs holds non-owning pointers in description order; the named members own the tabs.
        tabs.push_back (description.member.get());
    }

    for (int i = 0; i < (int) tabs.size(); ++i)
    {
        auto* tab = tabs[(size_t) i];
        addAndMakeVisible (tab->button);
        addAndMakeVisible (tab->label);
        // The click writes the property; the listener then updates every button and view.
        tab->button.onClick = [this, i] { rootData.currentTab = i; };
        // Views start hidden and sit behind the buttons and labels, which keeps the labels on top
        // where the graph view reaches up between them.
        addChildComponent (*tab->content);
        tab->content->toBack();
    }

    // Applies the current, possibly restored, value once before listening, since the listener only
    // reports later changes.
    valueTreePropertyChanged (rootData.state, rootData.currentTab.getPropertyID());
    rootData.state.addListener (this);
}

TabbedView::~TabbedView()
{
    rootData.state.removeListener (this);
}

void TabbedView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Ignores every other property and every child tree.
    if (tree != rootData.state || property != rootData.currentTab.getPropertyID())
        return;

    const int current = rootData.currentTab.get();

    for (int i = 0; i < (int) tabs.size(); ++i)
    {
        auto* tab = tabs[(size_t) i];
        // A value outside 0 to 4 matches no index, so no button is lit and no view shows.
        tab->button.setToggleState (current == i, juce::dontSendNotification);
        tab->content->setVisible (current == i);
    }

    resized();
}

void TabbedView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int n = (int) tabs.size();

    // The header band is 50 high, or the whole height when that is less.
    const int top = juce::jmin (50, h);
    const int contentHeight = h - top;
    const int buttonHeight = juce::jmax (0, top - 20);
    const int rowWidth = juce::jmax (0, w - 30);
    // With w 400, h 300 and five tabs: top 50, buttons 30 high, a 290-wide row starting at x 55,
    // and labels at y 40. Other views go to y 80 with height 220, the graph to y 25 with height
    // 270. The row keeps its full width, so below a width of 320, x drops under 15 and can go
    // negative.
    int x = 15 + (rowWidth - (n * 60 - 10)) / 2;
    int remaining = n * 60 - 10;

    for (auto* tab : tabs)
    {
        // remaining starts at exactly the row width, so every button gets 50 and only the last gap
        // shrinks to 0.
        const int buttonWidth = juce::jmin (50, remaining);
        tab->button.setBounds (x, 10, buttonWidth, buttonHeight);
        tab->label.setBounds (x - 4, 10 + buttonHeight, buttonWidth + 8, buttonHeight);
        x += buttonWidth;
        remaining -= buttonWidth;

        const int gap = juce::jmin (10, remaining);
        x += gap;
        remaining -= gap;

        // The graph fills its round view best when it may reach up between the tab labels.
        if (tab->label.getText() == "Graph")
            tab->content->setBounds (0, top - 25, juce::jmax (0, w), juce::jmax (0, contentHeight + 20));
        else
            tab->content->setBounds (0, top + juce::jmin (contentHeight, buttonHeight), w,
                                     contentHeight - juce::jmin (contentHeight, buttonHeight));
    }
}

void TabbedView::paint (juce::Graphics& g)
{
    // Inset by one pixel so the one-pixel outline stays inside the component.
    const auto area = juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2)).toFloat();

    // Radial gradient centred at half the width and a quarter of the height, reaching its outer
    // colour at the top-left corner.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff262c30), (float) getWidth() * 0.5f, (float) getHeight() * 0.25f,
                                             juce::Colour (0xff14161b), 0.0f, 0.0f, true));
    g.fillRoundedRectangle (area, 10.0f);

    g.setColour (juce::Colour (0xff323840));
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
}
