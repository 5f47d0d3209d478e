/*
 * Draws a summary of the current scale. resized works out the rectangles for the icon, title,
 * author and bar and places the graph and the description box; paint reads the scale again each
 * time and draws into those rectangles. The bar's geometry comes from layoutPitchBar, which
 * depends only on the normalised values, the bar and the text height, so paintPitchBar only
 * colours and labels what it returns. A change of current tuning loads the new description, lays
 * the tab out again and repaints it.
 */
#include "ui/views/InfoTab.h"

#include "BinaryData.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/StringParser.h"
#include "ui/frame/Icons.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

namespace
{
    // Passed as the line limit to drawFittedText, so long titles and authors wrap over as many
    // lines as they need.
    constexpr int anyNumberOfLines = 1000;

    // A segment at least this wide keeps the 2-pixel gap to the next one.
    constexpr float minimumWidthWithGap = 4.0f;
}

InfoTab::InfoTab (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData),
      radialGraph (processorToUse, false),
      titleFont (juce::SharedResourcePointer<UIFonts>()->light18.withHeight (17.0f))
{
    setName ("Info");
    icon = Icons::fromSVG (BinaryData::tuning_single_svg, BinaryData::tuning_single_svgSize);

    addAndMakeVisible (radialGraph);
    addAndMakeVisible (descriptionEditor);

    const juce::SharedResourcePointer<UIFonts> fonts;
    descriptionEditor.setColour (juce::TextEditor::textColourId, UIColours::textLightGrey);
    // The box's background and outlines are all transparent, so only its text shows on the tab.
    descriptionEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    descriptionEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    descriptionEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    descriptionEditor.setFont (fonts->light16b);
    descriptionEditor.setText (rootData.currentTuning->scale.description.get());

    // Registered once the editor holds the first description; the destructor removes it again.
    rootData.addCurrentTuningListener (this);
}

InfoTab::~InfoTab()
{
    rootData.removeCurrentTuningListener (this);
}

void InfoTab::currentTuningChanged()
{
    descriptionEditor.setText (rootData.currentTuning->scale.description.get());
    resized();
    repaint();
}

void InfoTab::resized()
{
    const int w = getWidth();
    // A negative height is treated as 0, so no area gets a negative height.
    const int h = juce::jmax (getHeight(), 0);

    // The bar is at most 50 pixels tall, with its bottom 25 pixels above the tab's bottom; its
    // width leaves 350 pixels to the graph, so a 1000-pixel tab gives a bar 650 wide from x 25,
    // and a tab 350 wide or narrower gives none.
    const int barHeight = juce::jmin (h, 50);
    const int rest = h - barHeight;
    pitchBarArea = juce::Rectangle<int> (25, rest - 25, juce::jmax (w, 350) - 350, barHeight).toFloat();

    // The graph takes up to 300 pixels, plus 50 more in its bounds, and ends at the right edge:
    // for a width of 1000 it starts at 650 and is 350 wide; it starts 62 pixels above the top.
    const int available = juce::jmax (w, 50) - 50;
    const int graphWidth = juce::jmin (available, 300);
    radialGraph.setBounds (available - graphWidth, -62, graphWidth + 50, rest + 50);

    const int x0 = available - graphWidth;
    // The text column stops 10 pixels short of the graph, or is 0 wide when the graph starts
    // closer than that to the left edge.
    const int textWidth = x0 - juce::jmin (x0, 10);
    // The description is centred on the graph's vertical middle, the title stands above it and the
    // author 50 pixels below it.
    const int cy = radialGraph.getY() + radialGraph.getHeight() / 2;

    descriptionEditor.setBounds (21, cy - 40, textWidth, 80);

    const int titleTop = cy - juce::roundToInt (titleFont.getAscent()) - 50;
    const int iconWidth = juce::jmin (textWidth, 20);
    iconArea = juce::Rectangle<float> (28.0f, (float) titleTop - 2.5f, (float) iconWidth, 20.0f);

    // The gap is at most 18 pixels and never more than the width left after the icon, so the
    // title's width cannot go negative.
    const int gap = juce::jmin (textWidth - iconWidth, 18);
    titleArea = { 25 + iconWidth + gap, titleTop, textWidth - iconWidth - gap, 20 };
    authorArea = { 25, cy + 50, textWidth, 20 };
}

void InfoTab::paint (juce::Graphics& g)
{
    // Nothing is drawn in the icon area when no icon was made.
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::fillDestination, 1.0f);

    const auto& scale = rootData.currentTuning->scale;
    const juce::SharedResourcePointer<UIFonts> fonts;

    g.setColour (UIColours::textWhite);
    g.setFont (titleFont);
    g.drawFittedText (scale.title.get(), titleArea, juce::Justification::topLeft, anyNumberOfLines, 1.0f);

    const auto author = scale.author.get();

    // An empty author or the text "(null)" counts as no author, and the line is left out.
    if (author.isNotEmpty() && author != "(null)")
    {
        // Restores the title's font and colour once the author line is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.setColour (UIColours::textLightGrey);
        g.setFont (fonts->light16b.withHeight (14.0f));
        g.drawFittedText ("Author: " + author, authorArea, juce::Justification::topLeft, anyNumberOfLines, 1.0f);
    }

    paintPitchBar (g);
}

void InfoTab::paintPitchBar (juce::Graphics& g)
{
    const auto& scale = rootData.currentTuning->scale;
    // The pitches, values and colours are matched up by index in the loop below.
    const auto pitches = scale.getPitches (true);
    const auto values = scale.getNormalisedPitchValues (true);
    const auto colours = scale.getPitchColours (true, true);

    // A period that is not above 1 (or no number at all) gives no places in it: then there is
    // no bar to draw, and no values to read for one.
    if (pitches.empty() || values.size() != pitches.size() || colours.size() != pitches.size()
        || ! (getPeriodFromMathString (scale.period.get()) > 1.0))
        return;

    const juce::SharedResourcePointer<UIFonts> fonts;
    const auto font = fonts->regular13;
    // The text height also serves as the spacing along the bar between upright texts, since each
    // text is turned a quarter-turn.
    const auto segments = layoutPitchBar (values, pitchBarArea, font.getHeight());

    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& part = segments[i];

        if (! part.segment.isEmpty())
        {
            // The pitch colour is muted to a quarter saturation and darkened.
            g.setColour (colours[i].withSaturation (0.25f).darker (0.3f));

            // A segment of a pixel or less (a scale of hundreds of pitches) shows no rounding:
            // filled as a rectangle it costs a fraction of a path.
            if (part.segment.getWidth() <= 1.0f && ! part.roundBottomLeft)
            {
                g.fillRect (part.segment);
            }
            else
            {
                juce::Path shape;
                // Only the top-right corner is rounded, and the bottom-left one of the first
                // segment; JUCE limits the 20-pixel radius to half the segment's width or height.
                shape.addRoundedRectangle (part.segment.getX(), part.segment.getY(), part.segment.getWidth(),
                                           part.segment.getHeight(), 20.0f, 20.0f,
                                           false, true, part.roundBottomLeft, false);
                g.fillPath (shape);
            }
        }

        if (! part.showText)
            continue;

        // The saved state undoes this text's rotation, font and colour before the next segment is
        // drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.setFont (font);
        g.setColour (UIColours::textLightGrey);

        const auto text = pitches[i]->expression.get();
        // The pivot stands 5 pixels plus the font's descent above the bar; turning a quarter-turn
        // anticlockwise about it makes the text run upwards from there.
        const juce::Point<float> pivot (part.textX, pitchBarArea.getY() - 5.0f - font.getDescent());
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, pivot.x, pivot.y));
        // The box is the text's width, truncated, plus 10 pixels, so the text fits without being
        // cut short by an ellipsis.
        g.drawText (text, juce::Rectangle<float> (pivot.x, pivot.y, (float) (int) font.getStringWidthFloat (text) + 10.0f,
                                                  (float) (int) font.getHeight()),
                    juce::Justification::topLeft, true);
    }
}

std::vector<InfoTab::PitchBarSegment> InfoTab::layoutPitchBar (const std::vector<float>& values,
                                                               juce::Rectangle<float> bar, float textHeight)
{
    // For a bar at x 25 and 650 wide with values 0 and 0.5, the first segment runs from 25 to 348
    // and the second from 350 to 673, and the texts stand at 25 and 350.
    std::vector<PitchBarSegment> segments;
    segments.reserve (values.size());

    float x = bar.getX();
    float nextFreeTextX = bar.getX();

    for (size_t i = 0; i < values.size(); ++i)
    {
        // Each segment ends at the next pitch's place; the last one runs to the end of the period,
        // at 1.
        const float next = i + 1 < values.size() ? values[i + 1] : 1.0f;
        const float end = bar.getX() + bar.getWidth() * next;

        // Only the first segment rounds its bottom-left corner; a text shows when its left edge is
        // at or past the first place left free by the last text shown.
        PitchBarSegment part { {}, i == 0, x, x >= nextFreeTextX };

        // Segments too narrow to keep a 2-pixel gap (hundreds of pitches) join up without it,
        // so that a dense scale still shows as a bar of its colours.
        if (end - x >= minimumWidthWithGap)
            part.segment = { x, bar.getY(), end - 2.0f - x, bar.getHeight() };
        else if (end > x)
            part.segment = { x, bar.getY(), end - x, bar.getHeight() };

        // Only a text that shows moves the free place, so a dropped text does not push later ones
        // further along.
        if (part.showText)
            nextFreeTextX = x + textHeight;

        segments.push_back (part);
        // The next segment starts at this pitch's end place rather than at its drawn edge, so the
        // 2-pixel gaps do not add up along the bar.
        x = end;
    }

    return segments;
}
