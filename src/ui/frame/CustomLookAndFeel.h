#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/frame/UIFonts.h"

/**
    The program's look: every standard JUCE widget, popup menu, alert window and
    document window is drawn with the colours of UIColours and the embedded fonts.

    The editor installs one as the process default. A widget that needs a slightly
    different look derives its own small class from this one and overrides only
    what differs. Message thread only.
*/
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    /** What paintEditorWrapper needs to frame a hosted instrument's editor. */
    struct EditorWrapperPaintContext
    {
        juce::String titleText;
        juce::Rectangle<int> frameBounds;
        juce::Rectangle<int> titleBarBounds;
        juce::Rectangle<int> editorBounds;   // kept for the caller; not read by the painter
        float displayScale = 1.0f;           // kept for the caller; not read by the painter
        juce::Array<juce::Rectangle<int>> titleBarButtons;   // buttons on the title bar, which the title keeps clear of
        bool drawLogo = false;
        bool windowActive = true;
        bool outlineOnly = false;
        bool overlayStyle = false;
    };

    /** Paints the frame, title bar, logo and title around a hosted editor. */
    static void paintEditorWrapper (juce::Graphics& g, EditorWrapperPaintContext& context);

    /** Where the title is written: the title bar less, at both ends alike (so that the title
        stays centred), the widest space that the logo or a button takes at either end. A title
        that does not fit ends in an ellipsis there. */
    static juce::Rectangle<int> getTitleArea (const EditorWrapperPaintContext& context);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component&) override;
    int getPopupMenuBorderSize() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    /** The tick that marks the chosen item of a menu, within the area. */
    static juce::Path createTickMark (juce::Rectangle<float> area);

    /** The popup-menu item painter, shared with looks that draw their menus at
        another font height (the settings menu). Separators of a menu drawn at
        height 16 take the settings menu's separator colour; a ticked item gets a
        faint background and a tick at its right end. */
    void drawPopupMenuItemWithFontHeight (juce::Graphics&, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour, int fontHeight);

    /** The font of text and toggle buttons: light when the button's "Font"
        property is exactly "light", regular otherwise. */
    juce::Font getButtonFont (juce::Button&) const;

    juce::SharedResourcePointer<UIFonts> fonts;

private:
    void layOutAlertWindowButtons (juce::AlertWindow&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
