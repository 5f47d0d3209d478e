/*
 * Lists the scales of the public or user library, filtered by the search text, as BrowserItem rows
 * of a juce::ListBox. It turns row clicks, menu items and the three buttons into loads, saves,
 * text updates and deletes on the processor's databases and on the root data's current tuning.
 * Which library shows is a property of rootData.state: its listener sets the tabs and re-reads the
 * rows. Database listeners re-read rows only when the library's change count differs from the one
 * last read. Messages, questions, dialogs and file choosers go through the members report,
 * confirm, showDialog and launchChooser, which the constructor points at the default
 * implementations.
 */
#include "ui/views/Browser.h"

#include "BinaryData.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/ChangeBatch.h"
#include "model/FileText.h"
#include "model/IDs.h"
#include "model/PitchData.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"
#include "ui/views/AllowedUserInputsDialog.h"
#include "ui/views/EqualTemperamentDialog.h"
#include "ui/views/TextFieldLayout.h"

namespace
{
    // The tab icons are SVG text embedded as UTF-8 bytes of the given length.
    juce::String svgText (const char* data, int size)
    {
        return juce::String::fromUTF8 (data, size);
    }

    // The explicit length lets a string_view without a terminating null convert correctly.
    juce::String toJuce (std::string_view text)
    {
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    constexpr int searchFontHeight = 14;
}

//==============================================================================
BrowserItem::BrowserItem()
{
    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // The label lets presses through, so the row's own mouseDown decides between load, menu and
    // delete.
    label.setInterceptsMouseClicks (false, false);

    // The X starts hidden; hovering a row that has an onDelete shows it.
    addChildComponent (deleteButton);
    deleteButton.onClick = [this]
    {
        if (onDelete != nullptr)
            onDelete();
    };

    // The row hears the X's own events too (its label lets them through to the row): a press
    // there must not load, and leaving the row across the X must hide it. The row itself
    // gets its own events anyway; listening to them as well would handle every press twice.
    deleteButton.addMouseListener (this, false);
}

BrowserItem::~BrowserItem()
{
    // The listener must be removed before the button, a member, is destroyed with the row.
    deleteButton.removeMouseListener (this);
}

void BrowserItem::updateLook()
{
    label.setColour (juce::Label::textColourId, isCurrent ? UIColours::textWhite : UIColours::textLightGrey);
    repaint();
}

void BrowserItem::showDeleteButton (bool shouldShow)
{
    // Comparing first avoids a relayout on every hover event when nothing changes.
    if (deleteButton.isVisible() != shouldShow)
    {
        deleteButton.setVisible (shouldShow);
        resized();   // the title makes room for the X, or takes the whole row again
    }
}

void BrowserItem::mouseEnter (const juce::MouseEvent&)
{
    // Only rows given an onDelete, which are user-library rows, ever show the X.
    showDeleteButton (onDelete != nullptr);
    updateLook();
}

void BrowserItem::mouseExit (const juce::MouseEvent&)
{
    // Moving onto the X leaves the row itself but is still inside it.
    showDeleteButton (onDelete != nullptr && isMouseOver (true));
    updateLook();
}

void BrowserItem::mouseDown (const juce::MouseEvent& e)
{
    // A press on the X is a delete, finished by its release: loading the row first would
    // replace the current tuning with the very scale about to go.
    if (isDragging || e.originalComponent == &deleteButton || deleteButton.isParentOf (e.originalComponent))
        return;

    // A popup-menu click (right click) goes to onPopupClick and any other press to onClick.
    // Loading happens on the press, not on the release.
    if (e.mods.isPopupMenu())
    {
        if (onPopupClick != nullptr)
            onPopupClick();
    }
    else if (onClick != nullptr)
    {
        onClick();
    }
}

void BrowserItem::mouseDrag (const juce::MouseEvent&)
{
    // The flag lasts from a drag until the release, and mouseDown ignores presses while it is set.
    isDragging = true;
}

void BrowserItem::mouseUp (const juce::MouseEvent&)
{
    isDragging = false;
}

void BrowserItem::paint (juce::Graphics& g)
{
    // Passing true counts the X and the label as part of the row, so moving onto the X keeps the
    // highlight.
    const bool hovered = isMouseOver (true);

    // Of the four cases, a row that is neither hovered nor current paints nothing and shows the
    // list's transparent background.
    if (hovered && isCurrent)
        g.fillAll (UIColours::blue.darker (0.2f));
    else if (hovered)
        g.fillAll (UIColours::browserItemBackground);
    else if (isCurrent)
        g.fillAll (UIColours::blue);
}

void BrowserItem::resized()
{
    const int w = getWidth(), h = getHeight();
    // For example, a row 200 wide gets an X box from 175 to 200, reduced by 2 to 21 by 21 at (177,
    // 2). A row narrower than 25 gives the X its whole width.
    const int buttonWidth = juce::jmin (w, 25);
    deleteButton.setBounds (juce::Rectangle<int> (w - buttonWidth, 0, buttonWidth, h).reduced (2));

    // While the X shows, the title ends before it rather than running on underneath it.
    const int labelRight = deleteButton.isVisible() ? deleteButton.getX() : w - 5;
    // With the X shown in a 200-wide row, the label spans 5 to 177 and is 172 wide. Without the X
    // it is 190 wide; jmax keeps a very narrow row from giving a negative width.
    label.setBounds (5, 0, juce::jmax (0, labelRight - 5), h);
}

//==============================================================================
Browser::Browser (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData),
      titleLabel ({}, "Browser"),
      minimiseButton (false),
      databaseTabs ({ "Public", "User" },
                    { svgText (BinaryData::group_svg, BinaryData::group_svgSize),
                      svgText (BinaryData::user_svg, BinaryData::user_svgSize) }),
      fileActions (processorToUse)
{
    // These defaults use native message boxes and a JUCE alert window.
    report = showWarning;
    confirm = askOkCancel;
    // Without a PluginEditor above the browser, showDialogFor drops the dialog unshown.
    showDialog = [this] (std::unique_ptr<Dialog> dialog) { showDialogFor (*this, std::move (dialog)); };
    launchChooser = [this] (const SettingsMenu::ChooserRequest& request, SettingsMenu::ChosenCallback onChosen)
    {
        launchFileChooser (request, std::move (onChosen));
    };

    juce::SharedResourcePointer<UIFonts> fonts;
    addAndMakeVisible (titleLabel);
    titleLabel.setColour (juce::Label::textColourId, UIColours::textBlue);
    titleLabel.setFont (fonts->light18);

    addAndMakeVisible (minimiseButton);
    // Minimising only clears a root property; whoever listens to it hides the browser.
    minimiseButton.onClick = [this] { rootData.browserExpanded = false; };

    addAndMakeVisible (databaseTabs);
    // The tabs only set the property; valueTreePropertyChanged then sets the toggle states and
    // re-reads the rows, so the two paths cannot disagree.
    databaseTabs.buttons[0]->onClick = [this] { setVisibleDatabase (DatabaseType::Public); };
    databaseTabs.buttons[1]->onClick = [this] { setVisibleDatabase (DatabaseType::User); };

    addAndMakeVisible (searchBar);
    searchBar.setColour (juce::TextEditor::backgroundColourId, UIColours::searchBarBackground);
    searchBar.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBar.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchBar.setColour (juce::TextEditor::textColourId, UIColours::textLightGrey);
    searchBar.setColour (juce::CaretComponent::caretColourId, UIColours::textLightGrey);
    searchBar.setFont (juce::Font ((float) searchFontHeight, juce::Font::plain));
    searchBar.setMultiLine (false);
    searchBar.setLookAndFeel (&searchBarLookAndFeel);
    searchBar.setTextToShowWhenEmpty ("Search", UIColours::textDarkGrey);
    // Each keystroke re-queries the visible library with the whole search text.
    searchBar.onTextChange = [this] { updateListBoxContent(); };

    // Reads the rows once the search field exists, so the first list already uses its text.
    valueTreePropertyChanged (rootData.state, rootData.visibleDatabase.getPropertyID());

    addAndMakeVisible (listBox);
    listBox.setModel (this);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // Rows never become selected: BrowserItem handles the clicks itself, and dragging inside the
    // list does not scroll it.
    listBox.setRowSelectedOnMouseDown (false);
    listBox.setClickingTogglesRowSelection (false);
    listBox.getViewport()->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);

    for (auto* button : { &newButton, &saveButton, &saveAsButton })
    {
        addAndMakeVisible (*button);
        button->setColour (juce::TextButton::buttonColourId, UIColours::buttonBackgroundLightGrey);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::ComboBox::outlineColourId, UIColours::popupBorder);
    }

    newButton.onClick = [this] { showNewMenu(); };
    saveButton.onClick = [this] { saveCurrent(); };
    saveAsButton.onClick = [this] { showSaveAsDialog(); };

    // The listeners are registered last, once every component they touch exists. The following
    // call then sets the Save button and scrolls to the current row once.
    rootData.state.addListener (this);
    rootData.addCurrentTuningListener (this);
    processor.userDatabase.addListener (this);
    processor.publicDatabase.addListener (this);
    currentTuningChanged();
}

Browser::~Browser()
{
    // Listeners are removed in reverse order of registration, before any member they would touch
    // goes.
    processor.publicDatabase.removeListener (this);
    processor.userDatabase.removeListener (this);
    rootData.removeCurrentTuningListener (this);
    rootData.state.removeListener (this);
    // The search field is detached from its look-and-feel so it never refers to it once that
    // member is destroyed.
    searchBar.setLookAndFeel (nullptr);
    // Clearing the model stops the list from calling back into a browser being destroyed.
    listBox.setModel (nullptr);
    fileChooser = nullptr;
}

//==============================================================================
Database& Browser::getDatabase (DatabaseType type)
{
    // Any type other than User selects the public library.
    return type == DatabaseType::User ? processor.userDatabase : processor.publicDatabase;
}

DatabaseType Browser::getVisibleDatabase() const
{
    // Any stored value other than User reads as Public, so an unset or unknown property shows the
    // public tab.
    return rootData.visibleDatabase.get() == DatabaseType::User ? DatabaseType::User : DatabaseType::Public;
}

void Browser::setVisibleDatabase (DatabaseType type)
{
    // Passing a null undo manager makes switching tabs no undoable step.
    rootData.visibleDatabase.setValue (type, nullptr);
}

juce::String Browser::toDisplayText (std::string_view utf8)
{
    // The title is shortened by up to three trailing bytes until it is valid UTF-8, so a title cut
    // inside a multibyte character still shows. For example, a 10-byte title ending in 3 bytes of
    // a 4-byte character fails at lengths 10, 9 and 8 and shows its first 7 bytes. Invalid bytes
    // anywhere else, or empty input, give an empty text.
    auto length = utf8.size();

    // At most three bytes of a cut character can be left at the end.
    for (int dropped = 0; dropped <= 3 && length > 0; ++dropped, --length)
        if (FileText::isValidUtf8 (utf8.data(), length))
            return juce::String::fromUTF8 (utf8.data(), (int) length);

    return {};
}

int Browser::getNumRows()
{
    return (int) items.size();
}

void Browser::updateListBoxContent()
{
    auto& database = getDatabase (getVisibleDatabase());
    // The count is recorded before reading, so libraryChanged can recognise a change these rows
    // already include.
    listedChangeCount = database.getChangeCount();
    items = database.getScaleTitles (searchBar.getText());
    // The rows are re-filled from items through refreshComponentForRow.
    listBox.updateContent();
}

void Browser::libraryChanged (Database& database)
{
    // Rows already read since the change need not be read again.
    if (&database != &getDatabase (getVisibleDatabase()) || database.getChangeCount() == listedChangeCount)
        return;

    updateListBoxContent();

    // An import makes its last scale current before the list could hold its row.
    if (currentRowNotListed)
        scrollToCurrentRow();
}

juce::Component* Browser::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // A row outside items gets no component, and any old one is deleted.
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }

    // A reused component that is not a BrowserItem is replaced, and a BrowserItem is re-filled in
    // place.
    auto* item = dynamic_cast<BrowserItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new BrowserItem();
    }

    // The library is captured when the row is filled, so a click acts on the library the row came
    // from.
    const auto database = getVisibleDatabase();
    // The SafePointer and WeakReference make a click arriving after the row or the browser is gone
    // do nothing.
    juce::Component::SafePointer<BrowserItem> safeItem (item);
    juce::WeakReference<Browser> self (this);

    item->onClick = [self, safeItem, database]
    {
        if (self != nullptr && safeItem != nullptr)
            self->loadScale (safeItem->id, database);
    };

    item->onPopupClick = [self, safeItem, database]
    {
        // Only user-library rows open the update dialog; a right click on a public row does
        // nothing.
        if (self != nullptr && safeItem != nullptr && database == DatabaseType::User)
            self->showUpdateDialog (safeItem->id);
    };

    // A reused row may come from the other library, so onDelete is set or cleared on every fill.
    if (database == DatabaseType::User)
        item->onDelete = [self, safeItem]
        {
            if (self != nullptr && safeItem != nullptr)
                self->askToDelete (safeItem->id, safeItem->label.getText());
        };
    else
        item->onDelete = nullptr;

    const auto entry = items[(size_t) row];
    item->id = toJuce (entry.id);

    const auto* tuning = rootData.currentTuning;
    // Both id and library must match: the same id in the other library is not the current row.
    const bool current = tuning != nullptr && item->id == tuning->scale.id.get()
                         && database == tuning->scale.database.get();

    auto text = toDisplayText (entry.title);

    // Marked unless its row holds the scale exactly as shown, whatever the dirty flag says:
    // undoing past a Save brings back content the row no longer holds.
    if (current && ! processor.storedTuningCheck.isStoredAsShown (*tuning))
        text << " *";

    item->isCurrent = current;
    item->label.setText (text, juce::dontSendNotification);
    // A re-filled row under the mouse shows its X at once, without waiting for a new mouse-enter.
    item->showDeleteButton (item->onDelete != nullptr && item->isMouseOver (true));
    item->updateLook();
    return item;
}

//==============================================================================
void Browser::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the visible-library property of the root tree is handled here.
    if (tree != rootData.state || property != rootData.visibleDatabase.getPropertyID())
        return;

    const bool isPublic = getVisibleDatabase() == DatabaseType::Public;
    // dontSendNotification keeps the tabs' onClick from firing and setting the property again.
    databaseTabs.buttons[0]->setToggleState (isPublic, juce::dontSendNotification);
    databaseTabs.buttons[1]->setToggleState (! isPublic, juce::dontSendNotification);
    updateListBoxContent();
}

void Browser::currentTuningChanged()
{
    const auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return;

    // Save is enabled under the same test that saveCurrent applies: the tuning must have a
    // non-empty id and belong to the user library.
    saveButton.setEnabled (tuning->scale.id.get().isNotEmpty() && tuning->scale.database.get() == DatabaseType::User);
    // Rows are re-filled on every tuning change, so the current highlight and the " *" mark follow
    // edits.
    listBox.updateContent();

    const auto id = tuning->scale.id.get();

    // Scrolling happens only when the current id changes, so ordinary edits never move the list.
    if (id == lastCurrentId)
        return;

    lastCurrentId = id;
    scrollToCurrentRow();
}

void Browser::scrollToCurrentRow()
{
    // A list without height yet would scroll the row to its top, and keep that position once it
    // is laid out: at the first start the rows above the current one would stay hidden. Its
    // first layout scrolls instead (resized).
    if (listBox.getHeight() <= 0)
        return;

    // An empty id has no row to find, so it never counts as unlisted.
    const auto key = lastCurrentId.toStdString();
    // The flag stays true when the id is not among the listed rows; libraryChanged then retries
    // after the next read, as happens after an import.
    currentRowNotListed = ! key.empty();

    for (size_t row = 0; row < items.size(); ++row)
    {
        if (items[row].id == key)
        {
            listBox.scrollToEnsureRowIsOnscreen ((int) row);
            currentRowNotListed = false;
            break;
        }
    }
}

//==============================================================================
void Browser::loadScale (const juce::String& id, DatabaseType database)
{
    // A row deleted since the list was read loads nothing; one that cannot be read is said.
    if (auto loaded = readScale (id, database); loaded != nullptr && rootData.currentTuning != nullptr)
        rootData.currentTuning->setState (*loaded);
}

std::shared_ptr<TuningData> Browser::readScale (const juce::String& id, DatabaseType database)
{
    auto& library = getDatabase (database);
    auto loaded = library.loadScale (id);

    if (loaded == nullptr && report != nullptr)
    {
        // The last error is preferred to the last refusal. When both are empty, for example for a
        // row that no longer exists, nothing is reported and null is returned.
        const auto reason = library.getLastError().isNotEmpty() ? library.getLastError() : library.getLastRefusal();

        if (reason.isNotEmpty())
            report (Database::readErrorTitle, "This scale of " + library.getFileName()
                                                  + " could not be read (" + reason + ").");
    }

    return loaded;
}

void Browser::showNewMenu()
{
    // The deletion check closes the menu if the New button goes while it is open.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&newButton)
                             .withDeletionCheck (newButton)
                             .withParentComponent (findParentComponentOfClass<PluginEditor>())
                             .withStandardItemHeight (22);

    createNewMenu().showMenuAsync (options);
}

juce::PopupMenu Browser::createNewMenu()
{
    juce::WeakReference<Browser> self (this);
    // act wraps a member function in a callback that checks the WeakReference, so an item chosen
    // after the browser is gone does nothing.
    auto act = [self] (void (Browser::*action)())
    {
        return [self, action]
        {
            if (auto* browser = self.get())
                (browser->*action)();
        };
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    menu.addItem ("Empty", act (&Browser::resetCurrentTuning));
    menu.addItem ("Equal temperament", act (&Browser::showEqualTemperamentDialog));
    menu.addSeparator();
    menu.addItem ("Create from Scala file", act (&Browser::importScala));
    return menu;
}

void Browser::resetCurrentTuning()
{
    if (rootData.currentTuning == nullptr)
        return;

    // An empty Tuning tree with no undo manager is the state that Empty loads.
    const TuningData empty (juce::ValueTree (IDs::Tuning), nullptr);
    rootData.currentTuning->setState (empty);
}

void Browser::showEqualTemperamentDialog()
{
    auto dialog = std::make_unique<EqualTemperamentDialog>();
    auto* raw = dialog.get();
    juce::WeakReference<Browser> self (this);

    dialog->onConfirm = [self, raw]
    {
        if (auto* browser = self.get())
            browser->createEqualTemperament (raw->getDivisions(), raw->octaveEditor.getText());
    };

    if (showDialog != nullptr)
        showDialog (std::move (dialog));
}

void Browser::createEqualTemperament (int divisions, const juce::String& octave)
{
    auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return;

    // One undo step of its own, and what derives from the tuning is rebuilt once for all pitches.
    auto* undoManager = tuning->scale.undoManager;

    // Transactions begun before and after the edits put all of them, including the reset, into one
    // undo step of their own.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    const ChangeBatch batch;
    resetCurrentTuning();

    auto& scale = tuning->scale;

    // Children are removed from the last index down, so the indices still to be removed stay
    // valid.
    for (int i = scale.state.getNumChildren(); --i >= 0;)
        scale.state.removeChild (i, scale.undoManager);

    // The division count is clamped to between 0 and maxDivisions. For example, 12 gives the
    // expressions 0\12 through 11\12, one per pitch, and 0 or a negative count leaves the scale
    // with no pitches.
    const int count = juce::jmin (juce::jmax (0, divisions), maxDivisions);

    for (int step = 0; step < count; ++step)
    {
        PitchData pitch (juce::ValueTree (IDs::Pitch), scale.undoManager);
        pitch.expression = juce::String (step) + "\\" + juce::String (count);
        scale.state.appendChild (pitch.state, scale.undoManager);
    }

    // The period takes the octave text as typed.
    scale.period = octave;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
}

void Browser::importScala()
{
    juce::WeakReference<Browser> self (this);

    // Without a chooser there is nothing to import from, and nothing is reported.
    if (launchChooser == nullptr)
        return;

    launchChooser (SettingsMenu::createScalaImportRequest(), [self] (const juce::Array<juce::File>& chosen)
    {
        // As in the settings menu: a cancelled chooser is the user's choice, not an error.
        if (auto* browser = self.get(); browser != nullptr && ! chosen.isEmpty())
            browser->importScalaFiles (chosen);
    });
}

void Browser::importScalaFiles (const juce::Array<juce::File>& files)
{
    // A report is shown only when the import has one; a clean import stays silent.
    const auto result = fileActions.importScala (files);

    if (result.hasReport() && report != nullptr)
        report (result.title, result.message);
}

void Browser::saveCurrent()
{
    auto* tuning = rootData.currentTuning;

    // These guards repeat the Save button's enabling test, so a call while the button would be
    // disabled writes nothing.
    if (tuning == nullptr || tuning->scale.id.get().isEmpty() || tuning->scale.database.get() != DatabaseType::User)
        return;

    auto& database = processor.userDatabase;
    auto result = database.updateScale (*tuning);

    // The row was deleted (by another program): it is written again under the same id
    // rather than taken for saved while nothing was written.
    juce::String failure = juce::String::fromUTF8 (result.message);

    if (result.code == PeladorDB_NoSuchScale)
    {
        // The row is added again with the tuning's own texts and author.
        if (database.addScale (*tuning, tuning->scale.title.get(), tuning->scale.shortTitle.get(),
                               tuning->scale.description.get(), tuning->scale.author.get(), true).has_value())
        {
            // Clearing the NoSuchScale code lets the success test below pass, and the re-listing
            // shows the re-created row.
            result.code = 0;
            updateListBoxContent();
        }
        else
        {
            failure = database.getLastError();   // why writing it again failed, not that it was gone
        }
    }

    if (! Database::succeeded (result))
    {
        if (report != nullptr)
            report (saveErrorTitle, failure);

        return;
    }

    // The dirty flag is cleared only after a confirmed write, and through the tuning's undo
    // manager.
    tuning->dirty.setValue (false, tuning->undoManager);
}

void Browser::showSaveAsDialog()
{
    auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return;

    const MetaDataDialog::Values values { tuning->scale.title.get(), tuning->scale.shortTitle.get(),
                                          tuning->scale.description.get() };
    auto dialog = std::make_unique<MetaDataDialog> (values, "Save As");
    auto* raw = dialog.get();
    juce::WeakReference<Browser> self (this);

    dialog->onConfirm = [self, raw]
    {
        if (auto* browser = self.get())
            browser->saveCurrentAs (raw->getValues());
    };

    if (showDialog != nullptr)
        showDialog (std::move (dialog));
}

void Browser::saveCurrentAs (const MetaDataDialog::Values& values)
{
    auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return;

    // The copy gets the dialog's texts and an empty author, under a new id that addScale returns.
    const auto id = processor.userDatabase.addScale (*tuning, values.title, values.shortTitle,
                                                      values.description, {}, false);

    if (! id.has_value())
    {
        if (report != nullptr)
            report (saveAsErrorTitle, saveAsErrorMessage);

        return;
    }

    // Reloading the stored row makes the tuning match it exactly, including its new id and the
    // user library.
    if (auto stored = processor.userDatabase.loadScale (toJuce (*id)))
    {
        tuning->setState (*stored);
    }
    else
    {
        // The row holds this very content, so the tuning is pointed at it as the load would
        // have done; without that it would keep the old row's id, and a later Save would
        // write into the row it was not saved to.
        pointAtSavedRow (*tuning, toJuce (*id), values);

        if (report != nullptr)
            report (saveAsErrorTitle, "The scale was saved, but could not be read back: "
                                          + processor.userDatabase.getLastError().upToFirstOccurrenceOf ("\n", false, false));
    }

    // Showing the user tab reveals the new row. The explicit re-read is still needed when that tab
    // already showed, because setting the same value fires no property change.
    setVisibleDatabase (DatabaseType::User);
    updateListBoxContent();
}

void Browser::pointAtSavedRow (TuningData& tuning, const juce::String& id, const MetaDataDialog::Values& values)
{
    const ChangeBatch batch;
    auto& scale = tuning.scale;
    scale.database = DatabaseType::User;
    scale.id.setValue (id, scale.undoManager);
    scale.title = values.title;
    scale.shortTitle = values.shortTitle;
    scale.description = values.description;
    // The author is cleared to match the empty author that saveCurrentAs stored.
    scale.author = juce::String();
    tuning.dirty = false;
}

void Browser::showUpdateDialog (const juce::String& id)
{
    if (getVisibleDatabase() != DatabaseType::User)
        return;

    // The dialog starts from the stored row's texts, not the current tuning's, so unsaved edits to
    // the titles do not leak in. An unreadable row opens no dialog.
    std::shared_ptr<TuningData> loaded = readScale (id, DatabaseType::User);

    if (loaded == nullptr)
        return;

    const MetaDataDialog::Values values { loaded->scale.title.get(), loaded->scale.shortTitle.get(),
                                          loaded->scale.description.get() };
    auto dialog = std::make_unique<MetaDataDialog> (values, "Update");
    auto* raw = dialog.get();
    juce::WeakReference<Browser> self (this);

    // The id is captured by value, so the dialog updates the row it was opened for even if the
    // list changes meanwhile.
    dialog->onConfirm = [self, raw, id]
    {
        if (auto* browser = self.get())
            browser->updateScale (id, raw->getValues());
    };

    if (showDialog != nullptr)
        showDialog (std::move (dialog));
}

void Browser::updateScale (const juce::String& id, const MetaDataDialog::Values& values)
{
    // Only the three texts are written: what another program stored in the row since the dialog
    // opened (its pitches, a root it never had) stays.
    const auto result = processor.userDatabase.updateScaleTexts (id, values.title, values.shortTitle, values.description);

    if (! Database::succeeded (result))
    {
        if (report != nullptr)
            report (saveErrorTitle, juce::String::fromUTF8 (result.message));

        return;
    }

    // The current tuning takes the new texts when it is this row, and nothing else: its edits
    // and their mark stay, and the texts are no edit of its own.
    if (auto* tuning = rootData.currentTuning; tuning != nullptr && tuning->scale.id.get() == id
                                               && tuning->scale.database.get() == DatabaseType::User)
    {
        const TuningData::ScopedChangeAlreadySaved alreadySaved;
        // The null undo manager makes these text changes no undoable step.
        tuning->scale.title.setValue (values.title, nullptr);
        tuning->scale.shortTitle.setValue (values.shortTitle, nullptr);
        tuning->scale.description.setValue (values.description, nullptr);
    }

    // The list is re-read so the row shows its new title.
    updateListBoxContent();
}

void Browser::askToDelete (const juce::String& id, const juce::String& title)
{
    // The title comes from the row's label, so the " *" mark is cut before asking. For example,
    // "Major *" is asked as "Major". If confirm is unset, nothing is deleted.
    juce::WeakReference<Browser> self (this);
    auto proceed = [self, id]
    {
        if (auto* browser = self.get())
            browser->deleteScale (id);
    };

    // Deleting cannot be undone, so it is asked first.
    if (confirm != nullptr)
        confirm (deleteQuestionTitle, "Delete \"" + title.upToLastOccurrenceOf (" *", false, false)
                                          + "\" from the user library? This cannot be undone.", proceed);
}

void Browser::deleteScale (const juce::String& id)
{
    // The deletion is only reflected on the current tuning and the list once the database reports
    // success.
    const auto result = processor.userDatabase.deleteScale (id);

    if (! Database::succeeded (result))
    {
        if (report != nullptr)
            report (deleteErrorTitle, juce::String::fromUTF8 (result.message));

        return;
    }

    // The current tuning no longer has a row: it is no longer "saved" anywhere, and Save
    // must not pretend to update it.
    if (auto* tuning = rootData.currentTuning; tuning != nullptr && tuning->scale.id.get() == id
                                               && tuning->scale.database.get() == DatabaseType::User)
        tuning->scale.id.setValue ({}, nullptr);

    updateListBoxContent();
}

//==============================================================================
void Browser::launchFileChooser (const SettingsMenu::ChooserRequest& request, SettingsMenu::ChosenCallback onChosen)
{
    // The chooser is kept as a member so it stays alive while running asynchronously; the
    // arguments ask for a native dialog, parented to the top-level window.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.pattern, true, false,
                                                       getTopLevelComponent());

    fileChooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
    {
        onChosen (chooser.getResults());
    });
}

void Browser::showWarning (const juce::String& title, const juce::String& message)
{
    // The box is asynchronous, so the call returns before the user dismisses it.
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void Browser::askOkCancel (const juce::String& title, const juce::String& question, std::function<void()> proceed)
{
    // Result 1 is the first button, "Delete"; Cancel or dismissing the box runs nothing.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, question, "Delete", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([proceed = std::move (proceed)] (int result)
                                        {
                                            if (result == 1)
                                                proceed();
                                        }));
}

//==============================================================================
void Browser::resized()
{
    // For example, at 300 by 500 the minimise button sits at (275, 5) with size 20 by 25. The tabs
    // are 280 wide at y 35, and the search field is 276 wide at y 65.
    const int W = getWidth(), H = getHeight();
    auto clampW = [] (int v) { return juce::jmax (0, v); };

    minimiseButton.setBounds (juce::jmax (5, W - 25), 5, juce::jmin (20, clampW (W - 10)), juce::jmin (25, clampW (H - 10)));
    titleLabel.setBounds (5, 5, clampW (W - 30), juce::jmin (25, clampW (H - 10)));

    databaseTabs.setBounds (10, 35, clampW (W - 20), juce::jlimit (0, 20, H - 35));
    searchBar.setBounds (12, 65, clampW (W - 24), juce::jlimit (0, 20, H - 65));

    TextFieldLayout::centreTextVertically (searchBar);

    // Buttons sit 30 above the bottom but never above 94, the list's top. In the example, they are
    // at y 470 and 20 high.
    const int buttonTop = juce::jmax (94, H - 30);
    const int buttonHeight = juce::jlimit (0, 20, H - 5 - buttonTop);
    const int newWidth = newButton.getBestWidthForHeight (20);
    const int saveAsWidth = saveAsButton.getBestWidthForHeight (20);
    const int saveWidth = saveButton.getBestWidthForHeight (20);
    const int rowWidth = clampW (W - 10);
    // The three buttons are centred as a group with 15 spare pixels between them. For example,
    // widths 50, 60 and 40 in a row 290 wide give a group of 165 starting at x 67. New then spans
    // 67 to 117 and Save 192 to 232, and Save As (60 wide) is centred in the 75-pixel gap at x
    // 124.
    const int groupWidth = juce::jmin (rowWidth, newWidth + saveAsWidth + saveWidth + 15);
    const int groupLeft = 5 + (rowWidth - groupWidth) / 2;

    newButton.setBounds (groupLeft, buttonTop, juce::jmin (newWidth, groupWidth), buttonHeight);
    saveButton.setBounds (groupLeft + groupWidth - juce::jmin (saveWidth, groupWidth), buttonTop,
                          juce::jmin (saveWidth, groupWidth), buttonHeight);
    const int between = clampW (saveButton.getX() - newButton.getRight());
    saveAsButton.setBounds (newButton.getRight() + clampW (between - saveAsWidth) / 2, buttonTop,
                            juce::jmin (saveAsWidth, between), buttonHeight);

    const int oldListHeight = listBox.getHeight();
    // The list fills from y 94 down to 40 above the bottom, leaving the button band free. In the
    // example it is 290 by 366.
    listBox.setBounds (5, 94, clampW (W - 10), clampW (H - 134));

    // The list was scrolled to the current row while it had no height yet, which leaves that
    // row just outside; the first real layout shows it.
    if (oldListHeight == 0 && listBox.getHeight() > 0)
        scrollToCurrentRow();
}

void Browser::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float listTop = (float) listBox.getY();

    juce::Path header;
    // The header runs from the top to the list's top, with only its top corners rounded.
    header.addRoundedRectangle (0.0f, 0.0f, W, listTop, 10.0f, 10.0f, true, true, false, false);
    g.setColour (UIColours::sectionHeaderBackground);
    g.fillPath (header);

    g.setColour (UIColours::searchBarBackground);
    // A rounded rectangle 2 pixels larger than the search field frames it in the same colour.
    g.fillRoundedRectangle (searchBar.getBounds().expanded (2).toFloat(), 4.0f);

    juce::Path body;
    // The body fills from the list's top down, with only its bottom corners rounded.
    body.addRoundedRectangle (0.0f, listTop, W, juce::jmax (0.0f, H - listTop), 10.0f, 10.0f, false, false, true, true);
    g.setColour (UIColours::scaleBackground);
    g.fillPath (body);

    juce::Path buttonBand;
    // The last 38 pixels are painted over the body in the header colour to form the button band;
    // jmin keeps it within a shorter browser.
    buttonBand.addRoundedRectangle (0.0f, juce::jmax (0.0f, H - 38.0f), W, juce::jmin (38.0f, H), 10.0f, 10.0f,
                                    false, false, true, true);
    g.setColour (UIColours::sectionHeaderBackground);
    g.fillPath (buttonBand);
}
