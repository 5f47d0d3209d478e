/*
 * Sets the top indent to half the spare height: a 24-high field with a 14-high font and 2 pixels
 * of border gives 4.
 */
#include "ui/views/TextFieldLayout.h"

void TextFieldLayout::centreTextVertically (juce::TextEditor& field, int leftIndent)
{
    const auto free = (float) field.getHeight() - field.getFont().getHeight() - (float) field.getBorder().getTopAndBottom();
    const int top = juce::jmax (0, (int) (free * 0.5f));

    if (top != field.getTopIndent() || leftIndent != field.getLeftIndent())
        field.setIndents (leftIndent, top);
}
