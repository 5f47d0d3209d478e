#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "database/Database.h"
#include "model/RootData.h"
#include "ui/frame/DeleteButton.h"
#include "ui/frame/FileActions.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/frame/SettingsMenu.h"
#include "ui/frame/SettingsMenuLookAndFeel.h"
#include "ui/frame/TabButtonGroup.h"
#include "ui/views/MetaDataDialog.h"
#include "ui/views/ViewportDragScroller.h"

class KelvaraStudioAudioProcessor;

/**
    One row of the tuning browser: a scale's title, with an X on user rows that
    shows while the pointer is over the row.

    The row acts on the press itself: a plain press loads the scale, a popup press
    (right button or ctrl) edits its metadata. A press that starts on the X only
    deletes (on release), so a row is never loaded on its way out.
*/
class BrowserItem : public juce::Component
{
public:
    BrowserItem();
    ~BrowserItem() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets the label's colour for the current state and repaints. */
    void updateLook();

    /** Shows or hides the X; the title leaves room for it while it shows. */
    void showDeleteButton (bool shouldShow);

    std::function<void()> onClick;
    std::function<void()> onPopupClick;
    std::function<void()> onDelete;
    juce::String id;
    juce::Label label;
    DeleteButton deleteButton;
    bool isDragging = false;
    bool isCurrent = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserItem)
};

/**
    The tuning browser: the left-hand column of the centre. It lists the scales of
    the public or the user library, filtered by the search field at every
    keystroke, marks the current tuning's row (with " *" while the row does not
    hold the scale exactly as shown) and loads a scale with one press on its row. Its buttons create
    ("New": empty, equal temperament, Scala files), save and save as; a popup press
    on a user row edits its metadata, the X deletes it after asking.

    Rows are recycled by the list box, so a library of thousands of scales costs no
    more components than the rows on screen.

    Everything that meets the desktop (message boxes, questions, dialogs, the file
    chooser) goes through the std::function members below, which the constructor
    sets to the real thing and tests may replace. Message thread only.
*/
class Browser : public juce::Component,
                public juce::ListBoxModel,
                private juce::ValueTree::Listener,
                private RootData::CurrentTuningListener,
                private Database::Listener
{
public:
    explicit Browser (KelvaraStudioAudioProcessor& processor);
    ~Browser() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

    /** Reads the rows again from the visible library with the search text. */
    void updateListBoxContent();

    void paint (juce::Graphics&) override;
    void resized() override;

    // The actions.
    void showNewMenu();
    juce::PopupMenu createNewMenu();
    void resetCurrentTuning();
    void showEqualTemperamentDialog();
    void createEqualTemperament (int divisions, const juce::String& octave);
    void importScala();
    void importScalaFiles (const juce::Array<juce::File>& files);
    void saveCurrent();
    void showSaveAsDialog();
    void saveCurrentAs (const MetaDataDialog::Values& values);
    void showUpdateDialog (const juce::String& id);
    void updateScale (const juce::String& id, const MetaDataDialog::Values& values);
    void askToDelete (const juce::String& id, const juce::String& title);
    void deleteScale (const juce::String& id);
    void loadScale (const juce::String& id, DatabaseType database);

    /** The row as a tuning, or null; a row that is there but cannot be read is reported. */
    std::shared_ptr<TuningData> readScale (const juce::String& id, DatabaseType database);

    /** The database a DatabaseType names. */
    Database& getDatabase (DatabaseType type);
    DatabaseType getVisibleDatabase() const;

    /** The most equal divisions a new equal temperament gets. */
    static constexpr int maxDivisions = 192;

    /** Tells the user something, with a title. */
    std::function<void (const juce::String& title, const juce::String& message)> report;

    /** Asks whether to go on; calls proceed only when the user agrees. */
    std::function<void (const juce::String& title, const juce::String& question, std::function<void()> proceed)> confirm;

    /** Shows a dialog as an overlay of the main component. */
    std::function<void (std::unique_ptr<Dialog>)> showDialog;

    /** Opens a chooser and calls back with the chosen items (none when cancelled). */
    std::function<void (const SettingsMenu::ChooserRequest&, SettingsMenu::ChosenCallback)> launchChooser;

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    juce::Label titleLabel;
    MinimisedPanel::Button minimiseButton;
    TabButtonGroup databaseTabs;
    juce::String lastCurrentId;
    juce::ListBox listBox;
    ViewportDragScroller dragScroller { *listBox.getViewport() };
    juce::TextEditor searchBar;
    peladordb::ScaleTitleList items;
    juce::TextButton newButton { "New" }, saveButton { "Save" }, saveAsButton { "Save As" };
    std::unique_ptr<juce::FileChooser> fileChooser;

    // The texts the actions report.
    static constexpr const char* saveErrorTitle = "Error saving to database";
    static constexpr const char* saveAsErrorTitle = "Error";
    static constexpr const char* saveAsErrorMessage = "Error saving scale to database";
    static constexpr const char* deleteQuestionTitle = "Delete scale";
    static constexpr const char* deleteErrorTitle = "Error deleting from database";

    /** A list title as text: the library cuts titles to a byte width, which may split the
        last character; the partial character is dropped rather than shown as garbage. */
    static juce::String toDisplayText (std::string_view utf8);

private:
    class SearchBarLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void currentTuningChanged() override;
    void libraryChanged (Database& database) override;

    void setVisibleDatabase (DatabaseType type);
    void pointAtSavedRow (TuningData& tuning, const juce::String& id, const MetaDataDialog::Values& values);
    void scrollToCurrentRow();

    // The visible library's change count when its rows were last read, and whether the current
    // tuning's row was not among them (a row added after the tuning took its id).
    juce::uint64 listedChangeCount = 0;
    bool currentRowNotListed = false;
    void launchFileChooser (const SettingsMenu::ChooserRequest& request, SettingsMenu::ChosenCallback onChosen);
    static void showWarning (const juce::String& title, const juce::String& message);
    static void askOkCancel (const juce::String& title, const juce::String& question, std::function<void()> proceed);

    SearchBarLookAndFeel searchBarLookAndFeel;
    SettingsMenuLookAndFeel menuLookAndFeel;
    FileActions fileActions;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Browser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Browser)
};
