#pragma once

#include "ui/frame/Dialog.h"

/**
    Asks for the title, short title and description under which a scale is stored
    in the user library ("Save As" and "Update").

    "OK" is enabled only while the title is not empty. An empty short title stands
    for the first characters of the title, which the short-title field shows as its
    placeholder. Return in any field confirms, Escape cancels (through the overlay).
*/
class MetaDataDialog : public Dialog
{
public:
    struct Values
    {
        juce::String title;
        juce::String shortTitle;
        juce::String description;
    };

    MetaDataDialog (const Values& values, const juce::String& title);

    /** The fields' texts, with the short title filled in from the title when left empty. */
    Values getValues() const;

    void resized() override;

    /** The short title's length, in characters (never bytes, so no character is cut). */
    static constexpr int shortTitleLength = 15;

    /** The first shortTitleLength characters of the title. */
    static juce::String makeShortTitle (const juce::String& title);

    juce::Label titleLabel { {}, "Title:" };
    juce::TextEditor titleEditor;
    juce::Label shortTitleLabel { {}, "Short Title:" };
    juce::TextEditor shortTitleEditor;
    juce::Label descriptionLabel { {}, "Description:" };
    juce::TextEditor descriptionEditor;

private:
    void titleChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetaDataDialog)
};
