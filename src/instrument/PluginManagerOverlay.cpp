/*
 * Builds the Plugin Manager overlay around a juce::PluginListComponent whose table model is
 * replaced by PluginListTableModel, adds an "Enabled" column, a search box beside the Options
 * button and a close button in a painted title bar. Typing in the search box, or closing a search
 * path editor, runs refilter, which rebuilds the model's rows and re-sorts the table. resized
 * computes the frame, title bar and editor rectangles into paintContext, and updateBounds places
 * every child from those rectangles. The overlay deletes itself from its close button or from a
 * click that reaches it outside its children.
 */
#include "instrument/PluginManagerOverlay.h"

#include "BinaryData.h"
#include "app/ApplicationSettings.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/PluginListTableModel.h"
#include "instrument/PluginSearchPathOverlay.h"
#include "ui/frame/Icons.h"

PluginManagerOverlay::Button::Button()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageStretched)
{
    // Clears the outline and both button fills, so only the close icon is drawn.
    for (auto id : { (int) juce::ComboBox::outlineColourId, (int) juce::TextButton::buttonColourId,
                     (int) juce::TextButton::buttonOnColourId })
        setColour (id, juce::Colours::transparentBlack);
    auto icon = Icons::fromSVG (BinaryData::x_close2_svg, BinaryData::x_close2_svgSize);
    setImages (icon.get());
}

PluginManagerOverlay::PluginManagerOverlay (PluginHostProcessor& hostToUse)
    : host (hostToUse)
{
    juce::SharedResourcePointer<ApplicationSettings> settings;
    // Blacklists the files named in the crash record and deletes the record.
    pluginList = std::make_unique<juce::PluginListComponent> (host.formatManager, host.knownPlugins,
                                                              PluginCrashRecord::getFile(),
                                                              settings->userSettings, true);
    addAndMakeVisible (*pluginList);

    auto& optionsButton = pluginList->getOptionsButton();
    // Replaces the list's own Options handler with this overlay's menu; the deletion check
    // dismisses the menu if the list is deleted while it is open.
    optionsButton.onClick = [this]
    {
        auto options = juce::PopupMenu::Options().withTargetComponent (&pluginList->getOptionsButton())
                                                 .withDeletionCheck (*pluginList)
                                                 .withParentComponent (this);  // drawn at the interface scale
        createOptionsMenu().showMenuAsync (options);
    };

    auto& header = pluginList->getTableListBox().getHeader();
    // Minimum, maximum and width are all 70, so the column cannot be resized; insert index 0 puts
    // it first.
    header.addColumn ("Enabled", PluginListTableModel::enabledColumn, 70, 70, 70,
                      juce::TableHeaderComponent::defaultFlags, 0);

    // The rows are listed with an empty filter, which matches everything, before the table sees
    // the model; after release the overlay keeps only a raw pointer.
    auto model = std::make_unique<PluginListTableModel> (*pluginList, host);
    model->applySearchFilter ({});
    tableModel = model.get();
    pluginList->setTableModel (model.release());

    searchBox.setTextToShowWhenEmpty ("Search", juce::Colours::grey);
    searchBox.onTextChange = [this] { refilter(); };
    addAndMakeVisible (searchBox);

    // The overlay ends its own life here, so nothing may touch its members after this call.
    closeButton.onClick = [this] { delete this; };
    addAndMakeVisible (closeButton);
}

PluginManagerOverlay::~PluginManagerOverlay()
{
    // The path editor saves its path and re-filters while the list still exists.
    delete searchPathOverlay.getComponent();
}

void PluginManagerOverlay::refilter()
{
    // The rows are rebuilt first, then the table learns the new row count, then the header
    // re-applies its current sort through the model's sortOrderChanged.
    tableModel->applySearchFilter (searchBox.getText());
    auto& table = pluginList->getTableListBox();
    table.updateContent();
    table.getHeader().reSortTable();
    table.repaint();
}

juce::PopupMenu PluginManagerOverlay::createOptionsMenu()
{
    juce::PopupMenu menu;
    // Menu callbacks run after the asynchronous menu closes, when the overlay may already be gone;
    // the SafePointer turns such a call into nothing.
    juce::Component::SafePointer<PluginManagerOverlay> safeThis (this);

    // Clears the known list; the blacklist stays, so crashed plug-ins remain red.
    menu.addItem ("Disable all", [safeThis] { if (safeThis != nullptr) safeThis->host.knownPlugins.clear(); });

    // Only formats that have default search locations get an editor entry.
    for (auto* format : host.formatManager.getFormats())
        if (format->getDefaultLocationsToSearch().getNumPaths() > 0)
            menu.addItem ("Edit " + format->getName() + " search path", [safeThis, format]
            {
                if (safeThis != nullptr)
                    safeThis->showPluginSearchPathOverlay (*format);
            });

    return menu;
}

void PluginManagerOverlay::showPluginSearchPathOverlay (juce::AudioPluginFormat& format)
{
    // At most one path editor exists; deleting the previous one runs its destructor, which saves
    // its path and calls its onClose, re-filtering the list.
    delete searchPathOverlay.getComponent();

    auto* overlay = new PluginSearchPathOverlay (format);
    juce::Component::SafePointer<PluginManagerOverlay> safeThis (this);
    overlay->onClose = [safeThis]
    {
        // The pluginList check keeps refilter from running when the list is absent.
        if (safeThis != nullptr && safeThis->pluginList != nullptr)
            safeThis->refilter();
    };
    searchPathOverlay = overlay;
    addAndMakeVisible (overlay);
    // Sizes the new editor over the list at once, without waiting for resized.
    updateBounds();
}

void PluginManagerOverlay::mouseUp (const juce::MouseEvent&)
{
    // Any click that reaches the overlay itself, outside its children, closes it.
    pluginList->giveAwayKeyboardFocus();
    delete this;
}

void PluginManagerOverlay::paint (juce::Graphics& g)
{
    // Dims whatever lies beneath, draws the titled frame, then fills the area behind the list with
    // black.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 128));
    paintContext.titleText = "Plugin Manager";
    paintContext.drawLogo = false;
    paintContext.overlayStyle = true;
    CustomLookAndFeel::paintEditorWrapper (g, paintContext);
    g.setColour (juce::Colours::black);
    g.fillRect (pluginList->getBounds());
}

void PluginManagerOverlay::resized()
{
    const int W = getWidth(), H = getHeight();
    const int columnsWidth = pluginList->getTableListBox().getHeader().getTotalWidth();
    // The frame hugs the columns plus 4 pixels but leaves at least 25 pixels of width free; for
    // example, W 800 with columns 600 gives F 604 and x0 97, and W 500 gives F 475 and x0 11.
    const int F = juce::jmin (W - 25, columnsWidth + 4);
    const int x0 = (W - F - 2) / 2;

    paintContext.frameBounds = { x0, 38, F + 2, H - 76 };
    // jmax keeps the title bar width from going negative when W is under 25.
    paintContext.titleBarBounds = { x0 + 1, 39, juce::jmax (F, 0), 22 };
    paintContext.editorBounds = { (W - F) / 2, 50, F, H - 100 };
    updateBounds();
}

void PluginManagerOverlay::updateBounds()
{
    const auto titleBar = paintContext.titleBarBounds;
    // The button sits 4 pixels in from the title bar's right edge and is recorded in paintContext
    // for the wrapper painter.
    closeButton.setBounds (titleBar.getRight() - 22, titleBar.getY() + 2, 18, 18);
    paintContext.titleBarButtons = { closeButton.getBounds() };

    // The list keeps editorBounds' size but moves to one pixel inside the frame, just below the
    // title bar, which spans y 39 to 61.
    pluginList->setBounds (paintContext.editorBounds.withPosition (paintContext.frameBounds.getX() + 1,
                                                                   paintContext.frameBounds.getY() + 23));
    if (auto* overlay = searchPathOverlay.getComponent())
        overlay->setBounds (pluginList->getBounds());

    const auto button = pluginList->getOptionsButton().getBounds();
    // The Options button's bounds are relative to the list, hence the list's offset; the box sits
    // 10 pixels to the button's right, on its row and at its height.
    searchBox.setBounds (pluginList->getX() + button.getRight() + 10, pluginList->getY() + button.getY(), 150,
                         button.getHeight());
}
