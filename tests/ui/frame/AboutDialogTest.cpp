/*
 * Tests AboutDialog's static text builders and the dialog built from them. createTitleLine and
 * createTextLines return strings that depend on the wrapper type and edition, which the tests set
 * through ScopedWrapperType and ScopedEdition objects. A newly built dialog must show exactly
 * those strings in its titleEditor and textEditor. Further tests pin the build number and date,
 * the editor bounds derived from the dialog's size, the visible buttons and editor styling, and
 * the keys that close the dialog when it sits inside a Dialog::Overlay.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ui/frame/AboutDialog.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/ScopedEdition.h"
#include "support/ScopedWrapperType.h"

TEST (AboutDialog, TitleLineNamesTheWrapperType)
{
    {
        // The inner block ends this ScopedWrapperType before the standalone one is made, so each
        // title is read with one wrapper type in force and the bracketed part follows it.
        const ScopedWrapperType undefined (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ (AboutDialog::createTitleLine(), "Kelvara Studio (Undefined)");
    }

    const ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (AboutDialog::createTitleLine(), "Kelvara Studio (Standalone)");
    // A freshly constructed dialog puts the same title line into its titleEditor, so the dialog
    // and the static builder cannot drift apart.
    EXPECT_EQ (AboutDialog().titleEditor.getText(), "Kelvara Studio (Standalone)");
}

TEST (AboutDialog, TheMidiEffectEditionNamesItselfAndCreditsNoSynthesizer)
{
    const ScopedEdition edition (Edition::midiEffect());
    const ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (AboutDialog::createTitleLine(), "Kelvara Studio Midi Effect (Standalone)");

    const auto lines = AboutDialog::createTextLines();
    // indexOf gives -1 for an absent line, so this edition has no synth DSP group, while the
    // remaining groups still keep an empty line before "Special thanks to:" and end without a
    // trailing empty line.
    EXPECT_EQ (lines.indexOf ("Synth DSP:"), -1);
    EXPECT_GE (lines.indexOf ("Special thanks to:"), 0);
    EXPECT_EQ (lines[lines.indexOf ("Special thanks to:") - 1], "");
    EXPECT_NE (lines[lines.size() - 1], "");
}

TEST (AboutDialog, TextShowsVersionBuildAndCredits)
{
    const auto lines = AboutDialog::createTextLines();
    // The fixed indices 0 to 3 below and the heading lookups that follow all need this many lines
    // to exist.
    ASSERT_GE (lines.size(), 14);

    EXPECT_EQ (lines[0], juce::String ("Version ") + KELVARA_VERSION_STRING);
    EXPECT_EQ (lines[1], "");
    // regex_match must cover the whole line: "Build", a number, a comma, a three-letter month, a
    // day with no leading zero, a four-digit year and a trailing space.
    EXPECT_TRUE (std::regex_match (lines[2].toStdString(), std::regex ("Build [0-9]+, [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} ")))
        << lines[2];
    EXPECT_EQ (lines[3], "");

    const juce::StringArray headings { "Concept:", "Code:", "GUI Design:", "Synth DSP:", "Special thanks to:" };
    // previous starts at 3, the last line of the header block, so each heading must come after the
    // header and after the heading before it; this enforces both order and presence.
    int previous = 3;

    for (const auto& heading : headings)
    {
        SCOPED_TRACE (heading);
        const int at = lines.indexOf (heading);
        ASSERT_GT (at, previous);
        EXPECT_NE (lines[at + 1], "") << "names follow the heading";

        // The first heading is exempt because lines[3] is already the empty line above it.
        if (heading != headings[0])
            EXPECT_EQ (lines[at - 1], "") << "an empty line parts the groups";

        previous = at;
    }

    EXPECT_NE (lines[lines.size() - 1], "") << "no empty line after the last group";

    AboutDialog dialog;
    // The editor's text is exactly the lines joined by newlines, so createTextLines is the single
    // source of what the dialog shows.
    EXPECT_EQ (dialog.textEditor.getText(), lines.joinIntoString ("\n"));
}

TEST (AboutDialog, TheBuildSuppliesANumberAndARealDate)
{
    // The build number must be a positive integer with no leading zero.
    EXPECT_TRUE (std::regex_match (AboutDialog::getBuildNumber().toStdString(), std::regex ("[1-9][0-9]*")))
        << AboutDialog::getBuildNumber();

    // The stamp is a day the program was built on: a real date, not after today.
    const auto parts = juce::StringArray::fromTokens (AboutDialog::getBuildDate(), " ", "");
    ASSERT_EQ (parts.size(), 3) << AboutDialog::getBuildDate();
    const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int month = months.indexOf (parts[0]);
    ASSERT_GE (month, 0) << parts[0];

    // The month index from the array is zero-based, which is what juce::Time expects, and false
    // builds the time in local time. The next check relies on an impossible day, such as Feb 30,
    // coming back as a different day of the month.
    const juce::Time built (parts[2].getIntValue(), month, parts[1].getIntValue(), 0, 0, 0, 0, false);
    EXPECT_EQ (built.getDayOfMonth(), parts[1].getIntValue()) << "a day that exists";
    // The build moment may be no more than 24 hours (86,400,000 ms) after the current time.
    EXPECT_LE (built.toMilliseconds(), juce::Time::getCurrentTime().toMilliseconds() + 24 * 3600 * 1000);
    EXPECT_GE (parts[2].getIntValue(), 2026);
}

TEST (AboutDialog, SizesItselfByItsLinesAndLaysOutBelowTheTitle)
{
    AboutDialog dialog;
    EXPECT_EQ (dialog.getWidth(), 250);
    // The default height allows at least 20 pixels for every text line.
    EXPECT_GE (dialog.getHeight(), 20 * AboutDialog::createTextLines().size());

    dialog.setSize (250, 400);
    // At 250 by 400 both editors are inset 15 on each side (250 - 2 * 15 = 220). The title runs
    // from y 45 with height 30, and the text fills 75 to 355, leaving 45 below it.
    EXPECT_EQ (dialog.titleEditor.getBounds(), juce::Rectangle<int> (15, 45, 220, 30));
    EXPECT_EQ (dialog.textEditor.getBounds(), juce::Rectangle<int> (15, 75, 220, 280));

    dialog.setSize (20, 100);
    // When the dialog is too small the sizes clamp instead of going negative: the widths become 0,
    // the title keeps 100 - 45 - 45 = 10, and the text gets 0.
    EXPECT_EQ (dialog.titleEditor.getBounds(), juce::Rectangle<int> (15, 45, 0, 10));
    EXPECT_EQ (dialog.textEditor.getBounds(), juce::Rectangle<int> (15, 55, 0, 0));
}

TEST (AboutDialog, ShowsOnlyAnOkButtonAndReadOnlyText)
{
    AboutDialog dialog;

    EXPECT_TRUE (dialog.confirmButton.isVisible());
    EXPECT_EQ (dialog.confirmButton.getButtonText(), "OK");
    // Only the confirm button is shown, and it is labelled OK.
    EXPECT_FALSE (dialog.cancelButton.isVisible());
    EXPECT_EQ (dialog.titleLabel.getText(), "About");

    for (auto* editor : { &dialog.titleEditor, &dialog.textEditor })
    {
        // Both editors are disabled so they cannot be edited, yet stay visible, and their
        // transparent background lets the dialog's own background show through.
        EXPECT_FALSE (editor->isEnabled());
        EXPECT_TRUE (editor->isVisible());
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    }

    EXPECT_TRUE (dialog.textEditor.isMultiLine());
    EXPECT_FALSE (dialog.titleEditor.isMultiLine());
}

TEST (AboutDialog, ReturnClosesItAndEscapeDoesNot)
{
    juce::Component host;
    host.setSize (800, 600);

    // The overlay is made with new and added to host without ownership passing. The SafePointer
    // goes null once the overlay is deleted, which is how the test detects that the dialog has
    // closed.
    auto* overlay = new Dialog::Overlay (std::make_unique<AboutDialog>());
    host.addAndMakeVisible (overlay);
    overlay->setBounds (host.getLocalBounds());
    juce::Component::SafePointer<juce::Component> watch (overlay);

    // Escape is consumed, since keyPressed returns true, yet after the posted messages run the
    // overlay still exists.
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_NE (watch.getComponent(), nullptr);

    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return closes the overlay asynchronously, so messages are pumped until the SafePointer reads
    // null.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return watch.getComponent() == nullptr; }));
}

TEST (AboutDialog, TheWholeTextFitsWithoutScrolling)
{
    AboutDialog dialog;
    // Lays the editors out from the dialog's current size before the text is measured.
    dialog.resized();

    // The laid-out text must fit inside the editor's height less its top and bottom border, so the
    // whole text shows with no scrolling.
    EXPECT_LE (dialog.textEditor.getTextHeight(), dialog.textEditor.getHeight() - dialog.textEditor.getBorder().getTopAndBottom());
}
